#include "thresholdfilter.h"

#include "luma.h"
#include "mappixels.h"

namespace {

const Filter::Description threshold = {QT_TRANSLATE_NOOP("Filter", "Threshold"), "threshold",
                                       {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Level"), "level", 0,
                                                                 255, 128)},
                                       QT_TRANSLATE_NOOP("Filter", "Thresholding..."), true,
                                       Filter::Menu::Adjustments, QPainter::CompositionMode_Source};

} // namespace

ThresholdFilter::ThresholdFilter(QObject* parent)
    : Filter(threshold, parent)
{
}

ThresholdFilter::~ThresholdFilter() = default;

bool ThresholdFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                            const ProgressCallback& progress) const
{
    // Y = luma / 10000 * 255 / alpha >= level, in whole numbers.
    const qint64 level = qint64(settings.integer(0)) * 10000;
    return map_pixels(source, result, progress, [level](quint32 pixel) {
        const quint32 alpha = pixel >> 24;
        const bool white = qint64(luma_sum(pixel)) * 255 >= level * alpha;
        return alpha << 24 | (white ? alpha * 0x010101u : 0u);
    });
}
