#include "compositelayers.h"

#include "sourceover.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Rgb
{
    double r, g, b;
};

double lum(const Rgb& c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

Rgb clip_color(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
    }
    if (x > 1) {
        c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l),
             l + (c.b - l) * (1 - l) / (x - l)};
    }
    return c;
}

Rgb set_lum(const Rgb& c, double l)
{
    const double d = l - lum(c);
    return clip_color({c.r + d, c.g + d, c.b + d});
}

double sat(const Rgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

Rgb set_sat(const Rgb& c, double s)
{
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (x == n)
        return {0, 0, 0};
    const auto channel = [&](double v) {
        if (v == x)
            return s;
        if (v == n)
            return 0.0;
        return (v - n) * s / (x - n);
    };
    // The largest channel takes s even when two share it; the smallest 0.
    Rgb out{channel(c.r), channel(c.g), channel(c.b)};
    return out;
}

double hard_light(double b, double s)
{
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}

double separable(BlendMode mode, double b, double s)
{
    switch (mode) {
    case BlendMode::Normal:
        return s;
    case BlendMode::Multiply:
        return b * s;
    case BlendMode::Screen:
        return b + s - b * s;
    case BlendMode::Overlay:
        return hard_light(s, b);
    case BlendMode::Darken:
        return std::min(b, s);
    case BlendMode::Lighten:
        return std::max(b, s);
    case BlendMode::ColorDodge:
        if (b == 0)
            return 0;
        return s >= 1 ? 1 : std::min(1.0, b / (1 - s));
    case BlendMode::ColorBurn:
        if (b >= 1)
            return 1;
        return s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case BlendMode::HardLight:
        return hard_light(b, s);
    case BlendMode::SoftLight: {
        if (s <= 0.5)
            return b - (1 - 2 * s) * b * (1 - b);
        const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    case BlendMode::Difference:
        return std::abs(b - s);
    case BlendMode::Exclusion:
        return b + s - 2 * b * s;
    default:
        return s;
    }
}

Rgb blend(BlendMode mode, const Rgb& b, const Rgb& s)
{
    switch (mode) {
    case BlendMode::Hue:
        return set_lum(set_sat(s, sat(b)), lum(b));
    case BlendMode::Saturation:
        return set_lum(set_sat(b, sat(s)), lum(b));
    case BlendMode::Color:
        return set_lum(s, lum(b));
    case BlendMode::Luminosity:
        return set_lum(b, lum(s));
    default:
        return {separable(mode, b.r, s.r), separable(mode, b.g, s.g), separable(mode, b.b, s.b)};
    }
}

quint32 to_byte(double v)
{
    return quint32(std::clamp(std::lround(v * 255), 0L, 255L));
}

// A premultiplied pixel with its alpha scaled by `opacity` (0 to 255), rounded.
quint32 faded(quint32 pixel, quint32 opacity)
{
    const auto scale = [&](quint32 v) { return (v * opacity + 127) / 255; };
    return scale(pixel >> 24) << 24 | scale((pixel >> 16) & 0xff) << 16 | scale((pixel >> 8) & 0xff) << 8
        | scale(pixel & 0xff);
}

// `source` (premultiplied, its alpha already faded by the layer's opacity)
// composited onto `backdrop` with `mode`.
quint32 blend_pixel(BlendMode mode, quint32 source, quint32 backdrop)
{
    const double as = (source >> 24) / 255.0;
    if (as == 0)
        return backdrop;
    const double ab = (backdrop >> 24) / 255.0;
    const auto colour = [](quint32 p, double a) {
        return Rgb{((p >> 16) & 0xff) / 255.0 / a, ((p >> 8) & 0xff) / 255.0 / a, (p & 0xff) / 255.0 / a};
    };
    const Rgb cs = colour(source, as);
    const Rgb cb = ab > 0 ? colour(backdrop, ab) : Rgb{0, 0, 0};
    const Rgb mixed = blend(mode, cb, cs);
    const auto channel = [&](double s, double b, double m) {
        const double s2 = (1 - ab) * s + ab * m;
        return as * s2 + (1 - as) * ab * b;
    };
    const double ao = as + ab * (1 - as);
    return to_byte(ao) << 24 | to_byte(channel(cs.r, cb.r, mixed.r)) << 16
        | to_byte(channel(cs.g, cb.g, mixed.g)) << 8 | to_byte(channel(cs.b, cb.b, mixed.b));
}

void composite_row(const Layer& layer, const quint32* source, quint32* target, int count)
{
    const quint32 opacity = to_byte(std::clamp(layer.opacity, 0.0, 1.0));
    if (layer.blendMode == BlendMode::Normal && opacity == 255) {
        source_over(source, target, count);
        return;
    }
    for (int x = 0; x < count; ++x) {
        const quint32 s = opacity == 255 ? source[x] : faded(source[x], opacity);
        target[x] = layer.blendMode == BlendMode::Normal ? source_over_pixel(s, target[x])
                                                         : blend_pixel(layer.blendMode, s, target[x]);
    }
}

} // namespace

void composite_layers(const QList<Layer>& layers, const QRect& rect, QImage* target)
{
    const QRect area = rect & target->rect();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        quint32* row = reinterpret_cast<quint32*>(target->scanLine(y)) + area.left();
        std::memset(row, 0, size_t(area.width()) * sizeof(quint32));
        for (const Layer& layer : layers) {
            if (!layer.visible || layer.opacity <= 0)
                continue;
            const auto* source = reinterpret_cast<const quint32*>(layer.image.constScanLine(y)) + area.left();
            composite_row(layer, source, row, area.width());
        }
    }
}
