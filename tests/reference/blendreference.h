#pragma once

// The layer blend modes and their compositing written straight from the
// formulas of the W3C compositing and blending rules, in double precision,
// one pixel at a time: the oracle the fast composite is held to.

#include "blendmode.h"
#include "layer.h"

#include <QImage>
#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace blendreference {

// A colour or a pixel's channels, red, green, blue, each 0 to 1.
using Rgb = std::array<double, 3>;

// A composited pixel: premultiplied colour and alpha, 0 to 1, unrounded.
struct Pixel
{
    double alpha = 0;
    Rgb colour {0, 0, 0};
};

inline double screen(double cb, double cs)
{
    return cb + cs - cb * cs;
}

inline double hard_light(double cb, double cs)
{
    if (cs <= 0.5)
        return cb * 2 * cs;
    return screen(cb, 2 * cs - 1);
}

inline double soft_light(double cb, double cs)
{
    if (cs <= 0.5)
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

inline double color_dodge(double cb, double cs)
{
    if (cb == 0)
        return 0;
    if (cs == 1)
        return 1;
    return std::min(1.0, cb / (1 - cs));
}

inline double color_burn(double cb, double cs)
{
    if (cb == 1)
        return 1;
    if (cs == 0)
        return 0;
    return 1 - std::min(1.0, (1 - cb) / cs);
}

// B(Cb, Cs) of a separable mode, one channel.
inline double separable(BlendMode mode, double cb, double cs)
{
    switch (mode) {
    case BlendMode::Multiply: return cb * cs;
    case BlendMode::Screen: return screen(cb, cs);
    case BlendMode::Overlay: return hard_light(cs, cb);
    case BlendMode::Darken: return std::min(cb, cs);
    case BlendMode::Lighten: return std::max(cb, cs);
    case BlendMode::ColorDodge: return color_dodge(cb, cs);
    case BlendMode::ColorBurn: return color_burn(cb, cs);
    case BlendMode::HardLight: return hard_light(cb, cs);
    case BlendMode::SoftLight: return soft_light(cb, cs);
    case BlendMode::Difference: return std::abs(cb - cs);
    case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
    }
}

inline double lum(const Rgb& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

inline Rgb clip_color(Rgb c)
{
    const double l = lum(c);
    const double n = *std::min_element(c.begin(), c.end());
    const double x = *std::max_element(c.begin(), c.end());
    if (n < 0)
        for (double& v : c)
            v = l + (v - l) * l / (l - n);
    if (x > 1)
        for (double& v : c)
            v = l + (v - l) * (1 - l) / (x - l);
    return c;
}

inline Rgb set_lum(Rgb c, double l)
{
    const double d = l - lum(c);
    for (double& v : c)
        v += d;
    return clip_color(c);
}

inline double sat(const Rgb& c)
{
    return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end());
}

// The channels ranked: the largest becomes s, the smallest 0, the middle one
// scaled between them.
inline Rgb set_sat(const Rgb& c, double s)
{
    std::array<int, 3> order {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return c[a] < c[b]; });
    const int low = order[0], mid = order[1], high = order[2];
    Rgb out {0, 0, 0};
    if (c[high] > c[low]) {
        out[mid] = (c[mid] - c[low]) * s / (c[high] - c[low]);
        out[high] = s;
    }
    return out;
}

inline Rgb blend(BlendMode mode, const Rgb& cb, const Rgb& cs)
{
    switch (mode) {
    case BlendMode::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
    case BlendMode::Color: return set_lum(cs, lum(cb));
    case BlendMode::Luminosity: return set_lum(cb, lum(cs));
    default:
        return {separable(mode, cb[0], cs[0]), separable(mode, cb[1], cs[1]), separable(mode, cb[2], cs[2])};
    }
}

// A stored premultiplied pixel as alpha and straight colour, 0 to 1.
inline Pixel premultiplied(quint32 pixel)
{
    Pixel p;
    p.alpha = (pixel >> 24) / 255.0;
    p.colour = {((pixel >> 16) & 0xff) / 255.0, ((pixel >> 8) & 0xff) / 255.0, (pixel & 0xff) / 255.0};
    return p;
}

// `source` (a stored premultiplied pixel) with `mode` and `opacity` onto
// `backdrop`:
//   Cs' = (1 - ab) Cs + ab B(Cb, Cs);  co = as Cs' + (1 - as) ab Cb;  ao = as + ab (1 - as)
inline Pixel composite(BlendMode mode, double opacity, quint32 source, const Pixel& backdrop)
{
    const Pixel s = premultiplied(source);
    const double as = s.alpha * opacity;
    const double ab = backdrop.alpha;
    Rgb cs {0, 0, 0}, cb {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        cs[i] = s.alpha > 0 ? s.colour[i] / s.alpha : 0;
        cb[i] = ab > 0 ? backdrop.colour[i] / ab : 0;
    }
    const Rgb b = blend(mode, cb, cs);
    Pixel out;
    out.alpha = as + ab * (1 - as);
    for (int i = 0; i < 3; ++i) {
        const double mixed = (1 - ab) * cs[i] + ab * b[i];
        out.colour[i] = as * mixed + (1 - as) * ab * cb[i];
    }
    return out;
}

inline int level(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

inline quint32 stored(const Pixel& p)
{
    return quint32(level(p.alpha)) << 24 | quint32(level(p.colour[0])) << 16 | quint32(level(p.colour[1])) << 8
        | quint32(level(p.colour[2]));
}

// The composite of `layers` (bottom first) at every pixel: transparency,
// then each visible layer, the result stored to 8 bits after each layer as a
// stack of 8-bit layers keeps it.
inline QImage composite_stack(const QList<Layer>& layers)
{
    const QSize size = layers.first().image.size();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            quint32 pixel = 0;
            for (const Layer& layer : layers)
                if (layer.visible)
                    pixel = stored(composite(layer.blendMode, layer.opacity,
                                             reinterpret_cast<const quint32*>(layer.image.constScanLine(y))[x],
                                             premultiplied(pixel)));
            reinterpret_cast<quint32*>(out.scanLine(y))[x] = pixel;
        }
    return out;
}

// The largest difference of one channel between two images of one size, in
// levels.
inline int largest_difference(const QImage& a, const QImage& b, QPoint* where = nullptr)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const quint32 p = reinterpret_cast<const quint32*>(a.constScanLine(y))[x];
            const quint32 q = reinterpret_cast<const quint32*>(b.constScanLine(y))[x];
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                if (d > largest) {
                    largest = d;
                    if (where)
                        *where = QPoint(x, y);
                }
            }
        }
    return largest;
}

} // namespace blendreference
