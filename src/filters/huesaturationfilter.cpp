#include "huesaturationfilter.h"

#include "mappixels.h"

#include <QImage>

#include <algorithm>
#include <cmath>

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

float hue_channel(float p, float q, float t)
{
    t -= std::floor(t);
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

quint32 shifted(quint32 pixel, const Shift& shift)
{
    const quint32 alpha = pixel >> 24;
    if (alpha == 0)
        return 0;
    // Un-premultiplied, 0..1.
    const float scale = 1.0f / float(alpha);
    const float r = std::min(float((pixel >> 16) & 0xff) * scale, 1.0f);
    const float g = std::min(float((pixel >> 8) & 0xff) * scale, 1.0f);
    const float b = std::min(float(pixel & 0xff) * scale, 1.0f);
    const float high = std::max(r, std::max(g, b));
    const float low = std::min(r, std::min(g, b));
    float lightness = (high + low) / 2;
    float saturation = 0;
    float hue = 0;
    const float spread = high - low;
    if (spread > 0) {
        saturation = lightness > 0.5f ? spread / (2 - high - low) : spread / (high + low);
        if (high == r)
            hue = (g - b) / spread + (g < b ? 6 : 0);
        else if (high == g)
            hue = (b - r) / spread + 2;
        else
            hue = (r - g) / spread + 4;
        hue /= 6;
    }
    hue += shift.turn;
    saturation = std::min(saturation * shift.saturation, 1.0f);
    lightness = shift.lightness < 0 ? lightness * (1 + shift.lightness) : lightness + (1 - lightness) * shift.lightness;

    float outR = lightness, outG = lightness, outB = lightness;
    if (saturation > 0) {
        const float q = lightness < 0.5f ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        const float p = 2 * lightness - q;
        outR = hue_channel(p, q, hue + 1.0f / 3);
        outG = hue_channel(p, q, hue);
        outB = hue_channel(p, q, hue - 1.0f / 3);
    }
    const auto stored = [alpha](float v) { return quint32(std::clamp(v, 0.0f, 1.0f) * float(alpha) + 0.5f); };
    return alpha << 24 | stored(outR) << 16 | stored(outG) << 8 | stored(outB);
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
    return map_pixels(source, result, progress, [&shift](quint32 pixel) { return shifted(pixel, shift); }, true);
}
