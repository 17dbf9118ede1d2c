#include "compositelayers.h"

#include "sourceover.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

// The blend modes work on four pixels at once, one in each lane of a vector
// of floats (the compiler's vector extension: SSE on x86-64, NEON on ARM).
// Float precision is far more than the 8-bit result needs: the rounding of
// the stored result is the only error that shows.

namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = qint32 __attribute__((vector_size(16)));
using Words = quint32 __attribute__((vector_size(16)));

inline Floats splat(float v)
{
    return Floats {v, v, v, v};
}

inline Floats min(Floats a, Floats b)
{
    return a < b ? a : b;
}

inline Floats max(Floats a, Floats b)
{
    return a > b ? a : b;
}

inline Floats clamp01(Floats v)
{
    return min(max(v, splat(0)), splat(1));
}

inline Floats square_root(Floats v)
{
#ifdef __SSE__
    return _mm_sqrt_ps(v);
#else
    return Floats {std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// One channel of four stored pixels, 0 to 255.
inline Floats channel(Ints pixels, int shift)
{
    return __builtin_convertvector((pixels >> shift) & 0xff, Floats);
}

// Straight colours of four pixels, each channel 0 to 1.
struct Colours
{
    Floats r, g, b;
};

// The straight colours of premultiplied levels. A channel equal to its
// alpha comes out exactly 1, where the dodge and burn formulas jump (the
// product with the inverse may fall just short of it); a transparent pixel's
// colour is never used.
inline Colours straight(Floats r, Floats g, Floats b, Floats alpha)
{
    const Floats inverse = 1 / max(alpha, splat(1));
    return {r == alpha ? splat(1) : r * inverse, g == alpha ? splat(1) : g * inverse,
            b == alpha ? splat(1) : b * inverse};
}

inline Floats screen(Floats b, Floats s)
{
    return b + s - b * s;
}

inline Floats hard_light(Floats b, Floats s)
{
    return s <= 0.5f ? b * (s + s) : screen(b, s + s - 1);
}

template<BlendMode mode>
inline Floats separable(Floats b, Floats s)
{
    switch (mode) {
    case BlendMode::Multiply:
        return b * s;
    case BlendMode::Screen:
        return screen(b, s);
    case BlendMode::Overlay:
        return hard_light(s, b);
    case BlendMode::Darken:
        return min(b, s);
    case BlendMode::Lighten:
        return max(b, s);
    case BlendMode::ColorDodge: {
        const Floats dodged = min(splat(1), b / max(1 - s, splat(1e-6f)));
        return b <= 0 ? splat(0) : s >= 1 ? splat(1) : dodged;
    }
    case BlendMode::ColorBurn: {
        const Floats burnt = 1 - min(splat(1), (1 - b) / max(s, splat(1e-6f)));
        return b >= 1 ? splat(1) : s <= 0 ? splat(0) : burnt;
    }
    case BlendMode::HardLight:
        return hard_light(b, s);
    case BlendMode::SoftLight: {
        const Floats d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : square_root(b);
        return s <= 0.5f ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (d - b);
    }
    case BlendMode::Difference:
        return max(b - s, s - b);
    case BlendMode::Exclusion:
        return b + s - 2 * b * s;
    default:
        return s;
    }
}

inline Floats lum(const Colours& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

inline Floats smallest(const Colours& c)
{
    return min(min(c.r, c.g), c.b);
}

inline Floats largest(const Colours& c)
{
    return max(max(c.r, c.g), c.b);
}

// Brings the channels into 0..1 keeping the luminosity.
inline Colours clip_color(Colours c)
{
    const Floats l = lum(c);
    const Floats n = smallest(c);
    const Floats x = largest(c);
    // Lanes where a condition does not hold may divide by zero: their result
    // is not taken.
    const auto low = n < 0;
    const Floats lowScale = l / (l - n);
    c.r = low ? l + (c.r - l) * lowScale : c.r;
    c.g = low ? l + (c.g - l) * lowScale : c.g;
    c.b = low ? l + (c.b - l) * lowScale : c.b;
    const auto high = x > 1;
    const Floats highScale = (1 - l) / (x - l);
    c.r = high ? l + (c.r - l) * highScale : c.r;
    c.g = high ? l + (c.g - l) * highScale : c.g;
    c.b = high ? l + (c.b - l) * highScale : c.b;
    return c;
}

inline Colours set_lum(const Colours& c, Floats l)
{
    const Floats d = l - lum(c);
    return clip_color({c.r + d, c.g + d, c.b + d});
}

inline Floats sat(const Colours& c)
{
    return largest(c) - smallest(c);
}

// The largest channel becomes s, the smallest 0, the middle one in between.
inline Colours set_sat(const Colours& c, Floats s)
{
    const Floats n = smallest(c);
    const Floats range = largest(c) - n;
    const Floats scale = range > 0 ? s / range : splat(0);
    return {(c.r - n) * scale, (c.g - n) * scale, (c.b - n) * scale};
}

template<BlendMode mode>
inline Colours blend(const Colours& b, const Colours& s)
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
        return {separable<mode>(b.r, s.r), separable<mode>(b.g, s.g), separable<mode>(b.b, s.b)};
    }
}

inline Words stored(Floats level)
{
    // Levels are never negative: truncating after adding a half rounds them.
    return Words(__builtin_convertvector(level + 0.5f, Ints));
}

// Four source pixels composited onto four target pixels with `mode`, the
// source's alpha multiplied by `opacity` (0 to 1). In levels (0 to 255), with
// P the stored premultiplied colours and a the alphas (0 to 1):
//   co = Ps (1 - ab) + Pb (1 - as) + as ab 255 B(Cb, Cs),   ao = as + ab - as ab
// which is the source-over of the mix of source and blend result, expanded.
template<BlendMode mode>
inline void blend_4(const quint32* source, quint32* target, float opacity)
{
    Ints s, d;
    std::memcpy(&s, source, sizeof s);
    if (((source[0] | source[1] | source[2] | source[3]) >> 24) == 0)
        return;
    std::memcpy(&d, target, sizeof d);
    const Floats sa = channel(s, 24);
    const Floats ba = channel(d, 24);
    const Floats as = sa * (opacity / 255.0f);
    const Floats ab = ba * (1 / 255.0f);
    const Floats alpha = as * 255 + ba - as * ba;
    const Floats sourceScale = splat(opacity) * (1 - ab);
    const Floats backdropScale = 1 - as;
    const Floats sr = channel(s, 16), sg = channel(s, 8), sb = channel(s, 0);
    const Floats br = channel(d, 16), bg = channel(d, 8), bb = channel(d, 0);
    Colours out;
    if constexpr (mode == BlendMode::Normal) {
        out = {sr * opacity + br * backdropScale, sg * opacity + bg * backdropScale, sb * opacity + bb * backdropScale};
    } else {
        const Colours cs = straight(sr, sg, sb, sa);
        const Colours cb = straight(br, bg, bb, ba);
        const Colours mixed = blend<mode>(cb, cs);
        const Floats mixScale = as * ba;
        out = {sr * sourceScale + br * backdropScale + mixScale * clamp01(mixed.r),
               sg * sourceScale + bg * backdropScale + mixScale * clamp01(mixed.g),
               sb * sourceScale + bb * backdropScale + mixScale * clamp01(mixed.b)};
    }
    // A colour above its alpha would be no premultiplied pixel.
    const Words result = stored(alpha) << 24 | stored(min(out.r, alpha)) << 16 | stored(min(out.g, alpha)) << 8
        | stored(min(out.b, alpha));
    std::memcpy(target, &result, sizeof result);
}

template<BlendMode mode>
void blend_row(const quint32* source, quint32* target, int count, float opacity)
{
    int x = 0;
    for (; x + 4 <= count; x += 4)
        blend_4<mode>(source + x, target + x, opacity);
    if (x < count) {
        quint32 sourceTail[4] = {0, 0, 0, 0};
        quint32 targetTail[4] = {0, 0, 0, 0};
        std::memcpy(sourceTail, source + x, size_t(count - x) * sizeof(quint32));
        std::memcpy(targetTail, target + x, size_t(count - x) * sizeof(quint32));
        blend_4<mode>(sourceTail, targetTail, opacity);
        std::memcpy(target + x, targetTail, size_t(count - x) * sizeof(quint32));
    }
}

// Normal at full opacity, exactly as source_over() draws it: four
// transparent source pixels leave the target as it is, four opaque ones
// replace it.
void source_over_row(const quint32* source, quint32* target, int count)
{
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const quint32 all = source[x] & source[x + 1] & source[x + 2] & source[x + 3];
        const quint32 any = source[x] | source[x + 1] | source[x + 2] | source[x + 3];
        if (all >> 24 == 0xff)
            std::memcpy(target + x, source + x, 4 * sizeof(quint32));
        else if (any >> 24 != 0)
            source_over_4(source + x, target + x);
    }
    source_over(source + x, target + x, count - x);
}

using RowBlend = void (*)(const quint32* source, quint32* target, int count, float opacity);

// In the order of BlendMode.
constexpr RowBlend rowBlends[blendModeCount] = {
    blend_row<BlendMode::Normal>,     blend_row<BlendMode::Multiply>,   blend_row<BlendMode::Screen>,
    blend_row<BlendMode::Overlay>,    blend_row<BlendMode::Darken>,     blend_row<BlendMode::Lighten>,
    blend_row<BlendMode::ColorDodge>, blend_row<BlendMode::ColorBurn>,  blend_row<BlendMode::HardLight>,
    blend_row<BlendMode::SoftLight>,  blend_row<BlendMode::Difference>, blend_row<BlendMode::Exclusion>,
    blend_row<BlendMode::Hue>,        blend_row<BlendMode::Saturation>, blend_row<BlendMode::Color>,
    blend_row<BlendMode::Luminosity>,
};

} // namespace

void composite_layers(const QList<Layer>& layers, const QRect& rect, QImage* target)
{
    const QRect area = rect & target->rect();
    if (area.isEmpty())
        return;
    const size_t rowBytes = size_t(area.width()) * sizeof(quint32);
    // Detached only when shared: detaching counts in the image's data, which
    // would race between threads writing disjoint rectangles of one image.
    uchar* const bits = target->isDetached() ? const_cast<uchar*>(std::as_const(*target).constBits()) : target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        quint32* row = reinterpret_cast<quint32*>(bits + y * stride) + area.left();
        bool empty = true;
        for (const Layer& layer : layers) {
            if (!layer.visible || layer.opacity <= 0)
                continue;
            const auto* source = reinterpret_cast<const quint32*>(layer.image.constScanLine(y)) + area.left();
            const bool opaque = layer.opacity >= 1;
            if (empty) {
                // Over transparency every mode leaves the source as it is, faded.
                if (opaque) {
                    std::memcpy(row, source, rowBytes);
                } else {
                    std::memset(row, 0, rowBytes);
                    blend_row<BlendMode::Normal>(source, row, area.width(), float(layer.opacity));
                }
                empty = false;
            } else if (opaque && layer.blendMode == BlendMode::Normal) {
                // Exactly as a painter draws it.
                source_over_row(source, row, area.width());
            } else {
                rowBlends[int(layer.blendMode)](source, row, area.width(), float(std::min(layer.opacity, 1.0)));
            }
        }
        if (empty)
            std::memset(row, 0, rowBytes);
    }
}
