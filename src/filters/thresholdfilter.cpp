/*
 * Turns each pixel black or white by comparing its luma with a level, keeping its alpha. apply()
 * reads the level once and map_rows() runs threshold_row() over the rows with it.
 */
#include "thresholdfilter.h"

#include "luma.h"
#include "maprows.h"
#include "vectorclones.h"

namespace {

const Filter::Description threshold = {QT_TRANSLATE_NOOP("Filter", "Threshold"), "threshold",
                                       {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Level"), "level", 0,
                                                                 255, 128)},
                                       QT_TRANSLATE_NOOP("Filter", "Thresholding..."), true,
                                       Filter::Menu::Adjustments, QPainter::CompositionMode_Source};

// Y = luma / 10000 * 255 / alpha >= level, in whole numbers: both sides
// stay below 2^31.
PINTAMO_VECTOR_CLONES void threshold_row(const quint32* in, quint32* out, int count, int level)
{
    const quint32 scaled = quint32(level) * 10000;
    for (int x = 0; x < count; ++x) {
        const quint32 alpha = in[x] >> 24;
        // Multiplying by alpha instead of dividing avoids a division by zero. At level 128 and
        // alpha 128, a luma of 640000 gives 163200000 against 163840000, so black:
        // un-premultiplied it is 127.5.
        const bool white = quint32(luma_sum(in[x])) * 255 >= scaled * alpha;
        // The product copies alpha into all three colour bytes, which is premultiplied white; a
        // fully transparent pixel passes the test but still comes out as 0.
        out[x] = alpha << 24 | (white ? alpha * 0x010101u : 0u);
    }
}

} // namespace

ThresholdFilter::ThresholdFilter(QObject* parent)
    : Filter(threshold, parent)
{
}

ThresholdFilter::~ThresholdFilter() = default;

bool ThresholdFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                            const ProgressCallback& progress) const
{
    const int level = settings.integer(0);
    return map_rows(source, result, progress,
                    [level](const quint32* in, quint32* out, int count) { threshold_row(in, out, count, level); });
}
