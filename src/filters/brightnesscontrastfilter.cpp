/*
 * Brightness and contrast become a single curve over channel values 0 to 255, and ChannelTables
 * does the pixel work. apply() reads the two settings, picks a threshold or a straight line, and
 * passes on the result of the table run.
 */
#include "brightnesscontrastfilter.h"

#include "channeltables.h"

namespace {

const Filter::Description brightnessContrast = {
    QT_TRANSLATE_NOOP("Filter", "Brightness / Contrast"),
    "brightness-contrast",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Brightness"), "brightness", -100, 100, 0),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Contrast"), "contrast", -100, 100, 0)},
    QT_TRANSLATE_NOOP("Filter", "Adjusting brightness and contrast..."),
    true,
    Filter::Menu::Adjustments,
    QPainter::CompositionMode_Source};

} // namespace

BrightnessContrastFilter::BrightnessContrastFilter(QObject* parent)
    : Filter(brightnessContrast, parent)
{
}

BrightnessContrastFilter::~BrightnessContrastFilter() = default;

bool BrightnessContrastFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                                     const ProgressCallback& progress) const
{
    // The indices follow the parameter order in the description above: 0 is brightness, 1 is
    // contrast.
    const double brightness = settings.integer(0);
    const int contrast = settings.integer(1);
    // Contrast 100 would divide by zero below. Brightness has no effect on this branch.
    if (contrast >= 100)
        return ChannelTables([](double v) { return v > 127.5 ? 255.0 : 0.0; }).apply(source, result, progress);
    // Contrast 50 gives 100 / 50 = 2, contrast -50 gives 0.5, and -100 gives 0, which flattens
    // every channel to one value.
    const double factor = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - contrast);
    // The line may leave 0..255; tabulate() clamps it.
    return ChannelTables([factor, brightness](double v) { return (v - 127.5) * factor + 127.5 + 2.55 * brightness; })
        .apply(source, result, progress);
}
