#include "edgedetectfilter.h"

#include "runinbands.h"
#include "vectorclones.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const Filter::Description edgeDetect = {QT_TRANSLATE_NOOP("Filter", "Edge Detect"), "edge-detect", {},
                                        QT_TRANSLATE_NOOP("Filter", "Detecting edges..."), true,
                                        Filter::Menu::Effects, QPainter::CompositionMode_Source};

PINTAMO_VECTOR_STEP int channel(quint32 pixel, int shift)
{
    return int((pixel >> shift) & 0xff);
}

// The Sobel magnitude of each colour channel at x, its neighbours in columns
// `left` and `right`, clamped to alpha. round(sqrt(s)) of s = gx² + gy² in
// float is exact for the s that matter: every s from 254.5² on gives 255,
// and below 65536 a root is at least 4.8e-4 from a half, far more than
// float's rounding of it.
PINTAMO_VECTOR_STEP quint32 sobel(const quint32* above, const quint32* line, const quint32* below, int left, int x,
                                  int right)
{
    const quint32 alpha = line[x] >> 24;
    quint32 value = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const int gx = channel(above[right], shift) + 2 * channel(line[right], shift) + channel(below[right], shift)
            - channel(above[left], shift) - 2 * channel(line[left], shift) - channel(below[left], shift);
        const int gy = channel(below[left], shift) + 2 * channel(below[x], shift) + channel(below[right], shift)
            - channel(above[left], shift) - 2 * channel(above[x], shift) - channel(above[right], shift);
        const int magnitude = int(std::sqrt(float(std::min(gx * gx + gy * gy, 65536))) + 0.5f);
        value |= quint32(std::min(magnitude, int(alpha))) << shift;
    }
    return value;
}

// One row; the columns inside it with their neighbours in plain reach, so
// that the loop is vectorised, the two edge columns with theirs repeated.
PINTAMO_VECTOR_CLONES void sobel_row(const quint32* above, const quint32* line, const quint32* below, quint32* out,
                                     int width)
{
    out[0] = sobel(above, line, below, 0, 0, std::min(1, width - 1));
    for (int x = 1; x < width - 1; ++x)
        out[x] = sobel(above, line, below, x - 1, x, x + 1);
    if (width > 1)
        out[width - 1] = sobel(above, line, below, width - 2, width - 1, width - 1);
}

} // namespace

EdgeDetectFilter::EdgeDetectFilter(QObject* parent)
    : Filter(edgeDetect, parent)
{
}

EdgeDetectFilter::~EdgeDetectFilter() = default;

bool EdgeDetectFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                             const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    const WritableRows rows(result);
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* above = reinterpret_cast<const quint32*>(source.constScanLine(std::max(y - 1, 0)));
            const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(y));
            const auto* below = reinterpret_cast<const quint32*>(source.constScanLine(std::min(y + 1, height - 1)));
            sobel_row(above, line, below, rows[y], width);
        }
    }, progress);
}

bool EdgeDetectFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                    const FilterSettings& settings) const
{
    return applyAround(source, grid, result, settings, 1);
}
