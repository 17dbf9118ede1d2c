#include "edgedetectfilter.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const Filter::Description edgeDetect = {QT_TRANSLATE_NOOP("Filter", "Edge Detect"), "edge-detect", {},
                                        QT_TRANSLATE_NOOP("Filter", "Detecting edges..."), true,
                                        Filter::Menu::Effects, QPainter::CompositionMode_Source};

int channel(quint32 pixel, int shift)
{
    return int((pixel >> shift) & 0xff);
}

// round(sqrt(s)) for every s = gx² + gy² up to 2 * 1020², clamped to 255:
// the magnitude is read rather than computed, and 255 from 254.5² on.
int magnitude(int squares)
{
    static const std::vector<int> bounds = [] {
        // bounds[k] is the smallest sum whose rounded root is k + 1.
        std::vector<int> b(255);
        for (int k = 0; k < 255; ++k)
            b[size_t(k)] = int(std::ceil((k + 0.5) * (k + 0.5)));
        return b;
    }();
    return int(std::upper_bound(bounds.begin(), bounds.end(), squares) - bounds.begin());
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
            quint32* out = rows[y];
            for (int x = 0; x < width; ++x) {
                const int left = std::max(x - 1, 0);
                const int right = std::min(x + 1, width - 1);
                const quint32 alpha = line[x] >> 24;
                quint32 value = alpha << 24;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int gx = channel(above[right], shift) + 2 * channel(line[right], shift)
                        + channel(below[right], shift) - channel(above[left], shift)
                        - 2 * channel(line[left], shift) - channel(below[left], shift);
                    const int gy = channel(below[left], shift) + 2 * channel(below[x], shift)
                        + channel(below[right], shift) - channel(above[left], shift)
                        - 2 * channel(above[x], shift) - channel(above[right], shift);
                    value |= quint32(std::min(magnitude(gx * gx + gy * gy), int(alpha))) << shift;
                }
                out[x] = value;
            }
        }
    }, progress);
}

bool EdgeDetectFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                    const FilterSettings& settings) const
{
    return applyAround(source, grid, result, settings, 1);
}
