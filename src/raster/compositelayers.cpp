#include "compositelayers.h"

#include "sourceover.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

// The blend modes work on several pixels at once, one in each lane of a
// vector of floats (the compiler's vector extension): four lanes (SSE on
// x86-64, NEON on ARM), or eight in code compiled for AVX2 and chosen where
// the processor has it. Every lane does the same correctly rounded float
// operations in either, so both give the same pixels. Float precision is
// far more than the 8-bit result needs: the rounding of the stored result is
// the only error that shows.

// The lane helpers are always inlined, so they take the instructions of the
// function they are inlined into; vectors passed between functions of
// different instruction sets never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANES_INLINE [[gnu::always_inline]] inline

namespace {

template<int Lanes>
struct Vectors;

template<>
struct Vectors<4>
{
    using Floats = float __attribute__((vector_size(16)));
    using Ints = qint32 __attribute__((vector_size(16)));
    using Words = quint32 __attribute__((vector_size(16)));
};

template<>
struct Vectors<8>
{
    using Floats = float __attribute__((vector_size(32)));
    using Ints = qint32 __attribute__((vector_size(32)));
    using Words = quint32 __attribute__((vector_size(32)));
};

template<typename F>
constexpr int lanes = int(sizeof(F) / sizeof(float));
template<typename F>
using Ints = typename Vectors<lanes<F>>::Ints;
template<typename F>
using Words = typename Vectors<lanes<F>>::Words;

template<typename F>
LANES_INLINE F splat(float v)
{
    return F() + v;
}

template<typename F>
LANES_INLINE F min(F a, F b)
{
    return a < b ? a : b;
}

template<typename F>
LANES_INLINE F max(F a, F b)
{
    return a > b ? a : b;
}

template<typename F>
LANES_INLINE F clamp01(F v)
{
    return min(max(v, splat<F>(0)), splat<F>(1));
}

template<typename F>
LANES_INLINE F square_root(F v)
{
    F root;
    for (int i = 0; i < lanes<F>; i += 4) {
        typename Vectors<4>::Floats part;
        std::memcpy(&part, reinterpret_cast<const float*>(&v) + i, sizeof part);
#ifdef __SSE__
        part = _mm_sqrt_ps(part);
#else
        for (int j = 0; j < 4; ++j)
            part[j] = std::sqrt(part[j]);
#endif
        std::memcpy(reinterpret_cast<float*>(&root) + i, &part, sizeof part);
    }
    return root;
}

// One channel of stored pixels, 0 to 255.
template<typename F>
LANES_INLINE F channel(Ints<F> pixels, int shift)
{
    return __builtin_convertvector((pixels >> shift) & 0xff, F);
}

// Straight colours of a vector of pixels, each channel 0 to 1.
template<typename F>
struct Colours
{
    F r, g, b;
};

// The straight colours of premultiplied levels. A channel equal to its
// alpha comes out exactly 1, where the dodge and burn formulas jump (the
// product with the inverse may fall just short of it); a transparent pixel's
// colour is never used.
template<typename F>
LANES_INLINE Colours<F> straight(F r, F g, F b, F alpha)
{
    const F inverse = 1 / max(alpha, splat<F>(1));
    const F one = splat<F>(1);
    return {r == alpha ? one : r * inverse, g == alpha ? one : g * inverse, b == alpha ? one : b * inverse};
}

template<typename F>
LANES_INLINE F screen(F b, F s)
{
    return b + s - b * s;
}

template<typename F>
LANES_INLINE F hard_light(F b, F s)
{
    return s <= 0.5f ? b * (s + s) : screen(b, s + s - 1);
}

template<BlendMode mode, typename F>
LANES_INLINE F separable(F b, F s)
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
        const F dodged = min(splat<F>(1), b / max(1 - s, splat<F>(1e-6f)));
        return b <= 0 ? splat<F>(0) : s >= 1 ? splat<F>(1) : dodged;
    }
    case BlendMode::ColorBurn: {
        const F burnt = 1 - min(splat<F>(1), (1 - b) / max(s, splat<F>(1e-6f)));
        return b >= 1 ? splat<F>(1) : s <= 0 ? splat<F>(0) : burnt;
    }
    case BlendMode::HardLight:
        return hard_light(b, s);
    case BlendMode::SoftLight: {
        const F d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : square_root(b);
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

template<typename F>
LANES_INLINE F lum(const Colours<F>& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

template<typename F>
LANES_INLINE F smallest(const Colours<F>& c)
{
    return min(min(c.r, c.g), c.b);
}

template<typename F>
LANES_INLINE F largest(const Colours<F>& c)
{
    return max(max(c.r, c.g), c.b);
}

// Brings the channels into 0..1 keeping the luminosity.
template<typename F>
LANES_INLINE Colours<F> clip_color(Colours<F> c)
{
    const F l = lum(c);
    const F n = smallest(c);
    const F x = largest(c);
    // Lanes where a condition does not hold may divide by zero: their result
    // is not taken.
    const auto low = n < 0;
    const F lowScale = l / (l - n);
    c.r = low ? l + (c.r - l) * lowScale : c.r;
    c.g = low ? l + (c.g - l) * lowScale : c.g;
    c.b = low ? l + (c.b - l) * lowScale : c.b;
    const auto high = x > 1;
    const F highScale = (1 - l) / (x - l);
    c.r = high ? l + (c.r - l) * highScale : c.r;
    c.g = high ? l + (c.g - l) * highScale : c.g;
    c.b = high ? l + (c.b - l) * highScale : c.b;
    return c;
}

template<typename F>
LANES_INLINE Colours<F> set_lum(const Colours<F>& c, F l)
{
    const F d = l - lum(c);
    return clip_color(Colours<F> {c.r + d, c.g + d, c.b + d});
}

template<typename F>
LANES_INLINE F sat(const Colours<F>& c)
{
    return largest(c) - smallest(c);
}

// The largest channel becomes s, the smallest 0, the middle one in between.
template<typename F>
LANES_INLINE Colours<F> set_sat(const Colours<F>& c, F s)
{
    const F n = smallest(c);
    const F range = largest(c) - n;
    const F scale = range > 0 ? s / range : splat<F>(0);
    return {(c.r - n) * scale, (c.g - n) * scale, (c.b - n) * scale};
}

template<BlendMode mode, typename F>
LANES_INLINE Colours<F> blend(const Colours<F>& b, const Colours<F>& s)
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

template<typename F>
LANES_INLINE Words<F> stored(F level)
{
    // Levels are never negative: truncating after adding a half rounds them.
    return Words<F>(__builtin_convertvector(level + 0.5f, Ints<F>));
}

// A vector's worth of source pixels composited onto as many target pixels
// with `mode`, the source's alpha multiplied by `opacity` (0 to 1). In levels
// (0 to 255), with P the stored premultiplied colours and a the alphas (0 to 1):
//   co = Ps (1 - ab) + Pb (1 - as) + as ab 255 B(Cb, Cs),   ao = as + ab - as ab
// which is the source-over of the mix of source and blend result, expanded.
template<BlendMode mode, typename F>
LANES_INLINE void blend_pixels(const quint32* source, quint32* target, float opacity)
{
    quint32 anyAlpha = 0;
    for (int i = 0; i < lanes<F>; ++i)
        anyAlpha |= source[i];
    if (anyAlpha >> 24 == 0)
        return;
    Ints<F> s, d;
    std::memcpy(&s, source, sizeof s);
    std::memcpy(&d, target, sizeof d);
    const F sa = channel<F>(s, 24);
    const F ba = channel<F>(d, 24);
    const F as = sa * (opacity / 255.0f);
    const F ab = ba * (1 / 255.0f);
    const F alpha = as * 255 + ba - as * ba;
    const F sourceScale = splat<F>(opacity) * (1 - ab);
    const F backdropScale = 1 - as;
    const F sr = channel<F>(s, 16), sg = channel<F>(s, 8), sb = channel<F>(s, 0);
    const F br = channel<F>(d, 16), bg = channel<F>(d, 8), bb = channel<F>(d, 0);
    Colours<F> out;
    if constexpr (mode == BlendMode::Normal) {
        out = {sr * opacity + br * backdropScale, sg * opacity + bg * backdropScale, sb * opacity + bb * backdropScale};
    } else {
        const Colours<F> cs = straight(sr, sg, sb, sa);
        const Colours<F> cb = straight(br, bg, bb, ba);
        const Colours<F> mixed = blend<mode>(cb, cs);
        const F mixScale = as * ba;
        out = {sr * sourceScale + br * backdropScale + mixScale * clamp01(mixed.r),
               sg * sourceScale + bg * backdropScale + mixScale * clamp01(mixed.g),
               sb * sourceScale + bb * backdropScale + mixScale * clamp01(mixed.b)};
    }
    // A colour above its alpha would be no premultiplied pixel.
    const Words<F> result = stored(alpha) << 24 | stored(min(out.r, alpha)) << 16 | stored(min(out.g, alpha)) << 8
        | stored(min(out.b, alpha));
    std::memcpy(target, &result, sizeof result);
}

template<BlendMode mode, typename F>
LANES_INLINE void blend_row(const quint32* source, quint32* target, int count, float opacity)
{
    constexpr int step = lanes<F>;
    int x = 0;
    for (; x + step <= count; x += step)
        blend_pixels<mode, F>(source + x, target + x, opacity);
    if (x < count) {
        quint32 sourceTail[step] = {};
        quint32 targetTail[step] = {};
        std::memcpy(sourceTail, source + x, size_t(count - x) * sizeof(quint32));
        std::memcpy(targetTail, target + x, size_t(count - x) * sizeof(quint32));
        blend_pixels<mode, F>(sourceTail, targetTail, opacity);
        std::memcpy(target + x, targetTail, size_t(count - x) * sizeof(quint32));
    }
}

// A row blended four lanes at a time.
template<BlendMode mode>
void blend_row_4(const quint32* source, quint32* target, int count, float opacity)
{
    blend_row<mode, Vectors<4>::Floats>(source, target, count, opacity);
}

#ifdef __x86_64__
// A row blended eight lanes at a time, for processors with AVX2.
template<BlendMode mode>
[[gnu::target("avx2")]] void blend_row_8(const quint32* source, quint32* target, int count, float opacity)
{
    blend_row<mode, Vectors<8>::Floats>(source, target, count, opacity);
}
#endif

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

// The row functions of every mode, in the order of BlendMode.
#define ROW_BLENDS(row)                                                                                          \
    {                                                                                                            \
        row<BlendMode::Normal>, row<BlendMode::Multiply>, row<BlendMode::Screen>, row<BlendMode::Overlay>,       \
            row<BlendMode::Darken>, row<BlendMode::Lighten>, row<BlendMode::ColorDodge>,                         \
            row<BlendMode::ColorBurn>, row<BlendMode::HardLight>, row<BlendMode::SoftLight>,                     \
            row<BlendMode::Difference>, row<BlendMode::Exclusion>, row<BlendMode::Hue>,                          \
            row<BlendMode::Saturation>, row<BlendMode::Color>, row<BlendMode::Luminosity>,                       \
    }

constexpr RowBlend rowBlends4[blendModeCount] = ROW_BLENDS(blend_row_4);
#ifdef __x86_64__
constexpr RowBlend rowBlends8[blendModeCount] = ROW_BLENDS(blend_row_8);
#endif

// The row functions for this processor: eight lanes where it has AVX2,
// unless the environment variable PINTAMO_NO_AVX2 is set (for the tests of
// the four-lane code on such processors).
const RowBlend* row_blends()
{
#ifdef __x86_64__
    static const bool wide = __builtin_cpu_supports("avx2") && qEnvironmentVariableIsEmpty("PINTAMO_NO_AVX2");
    return wide ? rowBlends8 : rowBlends4;
#else
    return rowBlends4;
#endif
}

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
    const RowBlend* const blends = row_blends();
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
                    blends[int(BlendMode::Normal)](source, row, area.width(), float(layer.opacity));
                }
                empty = false;
            } else if (opaque && layer.blendMode == BlendMode::Normal) {
                // Exactly as a painter draws it.
                source_over_row(source, row, area.width());
            } else {
                blends[int(layer.blendMode)](source, row, area.width(), float(std::min(layer.opacity, 1.0)));
            }
        }
        if (empty)
            std::memset(row, 0, rowBytes);
    }
}
