#include "compositelayers.h"

#include "pixellanes.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

// The layers work on several pixels at once, one in each lane of a vector
// (the compiler's vector extension): four lanes (SSE2 on x86-64, NEON on
// ARM), or eight or sixteen in code compiled for AVX2 or AVX-512 and chosen
// where the processor has it. Every lane does the same operations in each,
// and no multiply and add are fused into one rounding (the file is compiled
// with -ffp-contract=off), so all widths give the same pixels, and a pixel
// depends on nothing but the pixels above and below it: any rectangle gives
// the pixels of the whole.
//
// Normal works in integers, exactly as source_over_pixel() rounds. The other
// modes work in floats, far more precise than the 8-bit result needs: the
// rounding of the stored result is the only error that shows.

namespace {

using namespace pixellanes;

// --- Normal, in integers ---------------------------------------------------
//
// The templates below take a vector of pixels or a single one (quint32), so
// that the pixels after the last whole vector get the same arithmetic.

// A fade of 0 to 65535/65536 as two bytes: high * 256 + low.
struct Fade
{
    quint32 high;
    quint32 low;
};

Fade fade_of(float opacity)
{
    const auto k = quint32(std::clamp(std::lround(opacity * 65536.0f), 0L, 65535L));
    return {k >> 8, k & 0xff};
}

// Two channels held as 16-bit fields (0x00XX00YY) times `alpha` / 255,
// rounded as source_over_pixel() rounds.
template<typename W>
LANES_INLINE W scaled_pair(W pair, W alpha)
{
    const W t = pair * alpha;
    return ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
}

// Two channels held as 16-bit fields times `fade`, rounded to the nearest
// level (to within 1/256 of one).
template<typename W>
LANES_INLINE W faded_pair(W pair, Fade fade)
{
    return ((pair * fade.high + (((pair * fade.low) >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
}

// Premultiplied pixels with every channel, alpha too, times `fade`.
template<typename W>
LANES_INLINE W faded(W pixels, Fade fade)
{
    return faded_pair(pixels & 0xff00ffu, fade) | faded_pair((pixels >> 8) & 0xff00ffu, fade) << 8;
}

// `source` over `target`, exactly as source_over_pixel().
template<typename W>
LANES_INLINE W over(W source, W target)
{
    const W keep = 255 - (source >> 24);
    return source + (scaled_pair(target & 0xff00ffu, keep) | scaled_pair((target >> 8) & 0xff00ffu, keep) << 8);
}

// Normal at `opacity`: at full opacity exactly as source_over() draws it,
// else the source faded first, then drawn as at full opacity. A
// vector of transparent source pixels leaves the target as it is, one of
// opaque ones at full opacity replaces it.
template<typename W>
LANES_INLINE void normal_row(const quint32* source, quint32* target, int count, float opacity)
{
    constexpr int step = lanes<W>;
    int x = 0;
    if (opacity >= 1) {
        for (; x + step <= count; x += step) {
            __builtin_prefetch(source + x + 1024);
            const W s = load<W>(source + x);
            if (all_opaque(s))
                store(target + x, s);
            else if (any_alpha(s))
                store(target + x, over(s, load<W>(target + x)));
        }
        for (; x < count; ++x)
            target[x] = over(source[x], target[x]);
        return;
    }
    const Fade fade = fade_of(opacity);
    for (; x + step <= count; x += step) {
        __builtin_prefetch(source + x + 1024);
        const W s = load<W>(source + x);
        if (any_alpha(s))
            store(target + x, over(faded(s, fade), load<W>(target + x)));
    }
    for (; x < count; ++x)
        target[x] = over(faded(source[x], fade), target[x]);
}

// --- The other modes, in floats --------------------------------------------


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
    // Their edge cases need no test of their own: a colour of 0 divides to 0,
    // and a divisor of 0, raised to 1e-6, makes any other colour (at least
    // 1/255) 1 or more.
    case BlendMode::ColorDodge:
        return min(splat<F>(1), b / max(1 - s, splat<F>(1e-6f)));
    case BlendMode::ColorBurn:
        return 1 - min(splat<F>(1), (1 - b) / max(s, splat<F>(1e-6f)));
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

// A vector of source pixels composited onto as many target pixels with
// `mode`, the source's alpha multiplied by `opacity` (0 to 1). In levels (0
// to 255), with P the stored premultiplied colours and a the alphas (0 to 1):
//   co = Ps (1 - ab) + Pb (1 - as) + as ab 255 B(Cb, Cs),   ao = as + ab - as ab
// which is the source-over of the mix of source and blend result, expanded.
// With `opaqueBackdrop` every target pixel is opaque: the same arithmetic on
// a known alpha, which the compiler partly does beforehand, to the same
// result.
template<BlendMode mode, bool opaqueBackdrop, typename F>
LANES_INLINE Words<F> blend_pixels(Words<F> source, Words<F> target, float opacity)
{
    const Ints<F> s = Ints<F>(source);
    const Ints<F> d = Ints<F>(target);
    const F sa = channel<F>(s, 24);
    const F ba = opaqueBackdrop ? splat<F>(255) : channel<F>(d, 24);
    const F as = sa * (opacity / 255.0f);
    const F ab = ba * (1 / 255.0f);
    const F alpha = as * 255 + ba - as * ba;
    const F sourceScale = splat<F>(opacity) * (1 - ab);
    const F backdropScale = 1 - as;
    const F sr = channel<F>(s, 16), sg = channel<F>(s, 8), sb = channel<F>(s, 0);
    const F br = channel<F>(d, 16), bg = channel<F>(d, 8), bb = channel<F>(d, 0);
    const Colours<F> cs = straight(sr, sg, sb, sa);
    const Colours<F> cb = straight(br, bg, bb, ba);
    const Colours<F> mixed = blend<mode>(cb, cs);
    const F mixScale = as * ba;
    const Colours<F> out = {sr * sourceScale + br * backdropScale + mixScale * clamp01(mixed.r),
                            sg * sourceScale + bg * backdropScale + mixScale * clamp01(mixed.g),
                            sb * sourceScale + bb * backdropScale + mixScale * clamp01(mixed.b)};
    // A colour above its alpha would be no premultiplied pixel.
    return stored(alpha) << 24 | stored(min(out.r, alpha)) << 16 | stored(min(out.g, alpha)) << 8
        | stored(min(out.b, alpha));
}

template<BlendMode mode, typename F>
LANES_INLINE void blend_vector(const quint32* source, quint32* target, float opacity)
{
    using W = Words<F>;
    const W s = load<W>(source);
    if (!any_alpha(s))
        return;
    const W d = load<W>(target);
    store(target, all_opaque(d) ? blend_pixels<mode, true, F>(s, d, opacity)
                                : blend_pixels<mode, false, F>(s, d, opacity));
}

template<BlendMode mode, typename F>
LANES_INLINE void blend_row(const quint32* source, quint32* target, int count, float opacity)
{
    constexpr int step = lanes<F>;
    int x = 0;
    for (; x + step <= count; x += step) {
        __builtin_prefetch(source + x + 1024);
        blend_vector<mode, F>(source + x, target + x, opacity);
    }
    if (x < count) {
        quint32 sourceTail[step] = {};
        quint32 targetTail[step] = {};
        std::memcpy(sourceTail, source + x, size_t(count - x) * sizeof(quint32));
        std::memcpy(targetTail, target + x, size_t(count - x) * sizeof(quint32));
        blend_vector<mode, F>(sourceTail, targetTail, opacity);
        std::memcpy(target + x, targetTail, size_t(count - x) * sizeof(quint32));
    }
}

// --- One row function per mode and width -----------------------------------

template<int Lanes, BlendMode mode>
LANES_INLINE void row_of(const quint32* source, quint32* target, int count, float opacity)
{
    if constexpr (mode == BlendMode::Normal)
        normal_row<typename Vectors<Lanes>::Words>(source, target, count, opacity);
    else
        blend_row<mode, typename Vectors<Lanes>::Floats>(source, target, count, opacity);
}

template<BlendMode mode>
[[gnu::flatten]] void row_4(const quint32* source, quint32* target, int count, float opacity)
{
    row_of<4, mode>(source, target, count, opacity);
}

#ifdef __x86_64__
template<BlendMode mode>
[[gnu::target("avx2"), gnu::flatten]] void row_8(const quint32* source, quint32* target, int count, float opacity)
{
    row_of<8, mode>(source, target, count, opacity);
}

template<BlendMode mode>
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl"), gnu::flatten]] void row_16(const quint32* source,
                                                                                quint32* target, int count,
                                                                                float opacity)
{
    row_of<16, mode>(source, target, count, opacity);
}
#endif

using RowBlend = void (*)(const quint32* source, quint32* target, int count, float opacity);

// The bytes of the rows composited through all the layers at once: a part
// of the second-level cache.
constexpr size_t chunkBytes = 128 * 1024;

// The row functions of every mode, in the order of BlendMode.
#define ROW_BLENDS(row)                                                                                          \
    {                                                                                                            \
        row<BlendMode::Normal>, row<BlendMode::Multiply>, row<BlendMode::Screen>, row<BlendMode::Overlay>,       \
            row<BlendMode::Darken>, row<BlendMode::Lighten>, row<BlendMode::ColorDodge>,                         \
            row<BlendMode::ColorBurn>, row<BlendMode::HardLight>, row<BlendMode::SoftLight>,                     \
            row<BlendMode::Difference>, row<BlendMode::Exclusion>, row<BlendMode::Hue>,                          \
            row<BlendMode::Saturation>, row<BlendMode::Color>, row<BlendMode::Luminosity>,                       \
    }

constexpr RowBlend rowBlends4[blendModeCount] = ROW_BLENDS(row_4);
#ifdef __x86_64__
constexpr RowBlend rowBlends8[blendModeCount] = ROW_BLENDS(row_8);
constexpr RowBlend rowBlends16[blendModeCount] = ROW_BLENDS(row_16);
#endif

// The row functions for this processor: the widest it has, no wider than
// the environment variable PINTAMO_COMPOSITE_LANES says (4 or 8, for the
// tests of the narrower code on processors that would not run it).
const RowBlend* row_blends()
{
#ifdef __x86_64__
    static const RowBlend* const chosen = [] {
        bool ok = false;
        const int most = qEnvironmentVariableIntValue("PINTAMO_COMPOSITE_LANES", &ok);
        const int cap = ok ? most : 16;
        if (cap >= 16 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
            return rowBlends16;
        if (cap >= 8 && __builtin_cpu_supports("avx2"))
            return rowBlends8;
        return rowBlends4;
    }();
    return chosen;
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
    // A few rows at a time go through all the layers while they are in the
    // cache, and each layer is read a few rows in a row, as memory reads best.
    const int chunkRows = int(std::clamp<size_t>(chunkBytes / rowBytes, 1, size_t(area.height())));
    for (int top = area.top(); top <= area.bottom(); top += chunkRows) {
        const int bottom = std::min(top + chunkRows, area.bottom() + 1);
        const auto row_at = [&](int y) { return reinterpret_cast<quint32*>(bits + y * stride) + area.left(); };
        bool empty = true;
        for (const Layer& layer : layers) {
            if (!layer.visible || layer.opacity <= 0)
                continue;
            const float opacity = float(std::min(layer.opacity, 1.0));
            for (int y = top; y < bottom; ++y) {
                const auto* source = reinterpret_cast<const quint32*>(layer.image.constScanLine(y)) + area.left();
                quint32* row = row_at(y);
                if (!empty) {
                    blends[int(layer.blendMode)](source, row, area.width(), opacity);
                } else if (opacity >= 1) {
                    // Over transparency every mode leaves the source as it is, faded.
                    std::memcpy(row, source, rowBytes);
                } else {
                    std::memset(row, 0, rowBytes);
                    blends[int(BlendMode::Normal)](source, row, area.width(), opacity);
                }
            }
            empty = false;
        }
        if (empty)
            for (int y = top; y < bottom; ++y)
                std::memset(row_at(y), 0, rowBytes);
    }
}
