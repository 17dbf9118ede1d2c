#include "huesaturationfilter.h"

#include "maprows.h"
#include "vectorclones.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const Filter::Description hueSaturation = {
    QT_TRANSLATE_NOOP("Filter", "Hue / Saturation"),
    "hue-saturation",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Hue"), "hue", -180, 180, 0),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Saturation"), "saturation", -100, 100, 0),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Lightness"), "lightness", -100, 100, 0)},
    QT_TRANSLATE_NOOP("Filter", "Adjusting hue and saturation..."),
    true,
    Filter::Menu::Adjustments,
    QPainter::CompositionMode_Source};

struct Shift
{
    float turn;       // of a whole turn
    float saturation; // factor
    float lightness;  // -1..1
};

// Sixteen pixels' worth of one quantity. Ternaries on them select per lane;
// the steps are those of the scalar HSL conversion, unfused, so every
// version of the code (PINTAMO_VECTOR_CLONES) gives the same bytes.
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr int lanes = 16;
typedef float Floats __attribute__((vector_size(lanes * sizeof(float))));
typedef qint32 Ints __attribute__((vector_size(lanes * sizeof(qint32))));

PINTAMO_VECTOR_STEP Floats floats(Ints v)
{
    return __builtin_convertvector(v, Floats);
}

PINTAMO_VECTOR_STEP Ints ints(Floats v)
{
    return __builtin_convertvector(v, Ints);
}

PINTAMO_VECTOR_STEP Floats smaller(Floats a, Floats b)
{
    return b < a ? b : a;
}

PINTAMO_VECTOR_STEP Floats larger(Floats a, Floats b)
{
    return a < b ? b : a;
}

// The channel of HSL's hue-to-colour step at the hue position `t` (turns).
PINTAMO_VECTOR_STEP Floats hue_channel(Floats p, Floats q, Floats t)
{
    // t less its floor: the truncation, less one below zero.
    const Floats truncated = floats(ints(t));
    t -= t < truncated ? truncated - 1 : truncated;
    const Floats rising = p + (q - p) * 6 * t;
    const Floats falling = p + (q - p) * (2.0f / 3 - t) * 6;
    return t < 1.0f / 6 ? rising : t < 0.5f ? q : t < 2.0f / 3 ? falling : p;
}

// A channel 0..1 (clamped) at `alpha`, rounded.
PINTAMO_VECTOR_STEP Ints stored(Floats v, Ints alpha)
{
    return ints(smaller(larger(v, Floats {}), Floats {} + 1.0f) * floats(alpha) + 0.5f);
}

// `lanes` pixels. Every step is computed for every pixel and the branch's
// value selected (the selects never let an unused quotient, a NaN of 0 / 0
// among them, reach a result).
PINTAMO_VECTOR_CLONES void shift_pixels(const quint32* in, quint32* out, const Shift shift)
{
    Ints pixel;
    std::memcpy(&pixel, in, sizeof(pixel));
    const Ints alpha = (pixel >> 24) & 0xff;
    // Un-premultiplied, 0..1; a transparent pixel's colour ends as 0 * alpha.
    const Floats scale = 1.0f / floats(alpha < 1 ? 1 : alpha);
    const Floats one = Floats {} + 1.0f;
    const Floats r = smaller(floats((pixel >> 16) & 0xff) * scale, one);
    const Floats g = smaller(floats((pixel >> 8) & 0xff) * scale, one);
    const Floats b = smaller(floats(pixel & 0xff) * scale, one);
    const Floats high = larger(r, larger(g, b));
    const Floats low = smaller(r, smaller(g, b));
    Floats lightness = (high + low) / 2;
    const Floats spread = high - low;
    const auto coloured = spread > 0;
    // One quotient each, of the numerator and divisor the branch would take.
    Floats saturation = coloured ? spread / (lightness > 0.5f ? 2 - high - low : high + low) : 0.0f;
    const Floats towards = high == r ? g - b : high == g ? b - r : r - g;
    const Floats sector = high == r ? (g < b ? one * 6 : one * 0) : high == g ? one * 2 : one * 4;
    const Floats sixths = towards / spread + sector;
    const Floats hue = (coloured ? sixths / 6 : 0.0f) + shift.turn;

    saturation = smaller(saturation * shift.saturation, one);
    lightness = shift.lightness < 0 ? lightness * (1 + shift.lightness) : lightness + (1 - lightness) * shift.lightness;

    const Floats q = lightness < 0.5f ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const Floats p = 2 * lightness - q;
    const auto tinted = saturation > 0;
    const Floats outR = tinted ? hue_channel(p, q, hue + 1.0f / 3) : lightness;
    const Floats outG = tinted ? hue_channel(p, q, hue) : lightness;
    const Floats outB = tinted ? hue_channel(p, q, hue - 1.0f / 3) : lightness;
    const Ints shifted = alpha << 24 | stored(outR, alpha) << 16 | stored(outG, alpha) << 8 | stored(outB, alpha);
    std::memcpy(out, &shifted, sizeof(shifted));
}

void shift_row(const quint32* in, quint32* out, int count, const Shift& shift)
{
    int x = 0;
    for (; x + lanes <= count; x += lanes)
        shift_pixels(in + x, out + x, shift);
    if (x == count)
        return;
    quint32 rest[lanes] = {};
    std::copy(in + x, in + count, rest);
    shift_pixels(rest, rest, shift);
    std::copy_n(rest, count - x, out + x);
}

} // namespace

HueSaturationFilter::HueSaturationFilter(QObject* parent)
    : Filter(hueSaturation, parent)
{
}

HueSaturationFilter::~HueSaturationFilter() = default;

bool HueSaturationFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                                const ProgressCallback& progress) const
{
    const Shift shift = {float(settings.integer(0)) / 360.0f, 1.0f + float(settings.integer(1)) / 100.0f,
                         float(settings.integer(2)) / 100.0f};
    return map_rows(source, result, progress,
                    [&shift](const quint32* in, quint32* out, int count) { shift_row(in, out, count, shift); });
}
