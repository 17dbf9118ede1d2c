#include "renderpreview.h"

#include "filter.h"
#include "samplegrid.h"
#include "sourceover.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

// The fewest rows worth a band of their own.
constexpr int minimumBandRows = 32;

// The preview of `grid` into `preview`, of its size.
bool render_band(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                 int value, QImage& preview)
{
    QImage result;
    try {
        if (!filter.applySampled(source, grid, result, value))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int count = int(grid.columns.size());
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(grid.rows[j]));
        const auto* drawn = reinterpret_cast<const quint32*>(result.constScanLine(int(j)));
        auto* out = reinterpret_cast<quint32*>(preview.scanLine(int(j)));
        for (int i = 0; i < count; ++i)
            out[i] = in[grid.columns[size_t(i)]];
        if (mask.isNull()) {
            source_over(drawn, out, count);
            continue;
        }
        // Runs of selected samples, each drawn at once.
        const uchar* bits = mask.constScanLine(grid.rows[j]);
        const auto selected = [&](int i) {
            const int x = grid.columns[size_t(i)];
            return (bits[x >> 3] >> (x & 7)) & 1;
        };
        for (int i = 0; i < count;) {
            if (!selected(i)) {
                ++i;
                continue;
            }
            const int first = i;
            while (i < count && selected(i))
                ++i;
            source_over(drawn + first, out + first, i - first);
        }
    }
    return true;
}

} // namespace

QImage render_preview(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                      int value)
{
    QImage preview(grid.size(), QImage::Format_ARGB32_Premultiplied);
    if (preview.isNull())
        return preview;
    const int rows = int(grid.rows.size());
    if (!filter.samplesRowsApart() || rows < 2 * minimumBandRows)
        return render_band(filter, source, mask, grid, value, preview) ? preview : QImage();

    // One band per thread of the pool (a filter's work may set up tables per
    // call), each writing its own rows of the preview.
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int bandRows = std::max(minimumBandRows, (rows + threads - 1) / threads);
    std::vector<int> firstRows;
    for (int first = 0; first < rows; first += bandRows)
        firstRows.push_back(first);
    std::atomic<bool> failed = false;
    QtConcurrent::blockingMap(firstRows, [&](int first) {
        const int count = std::min(bandRows, rows - first);
        QImage band(preview.scanLine(first), preview.width(), count, preview.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        if (!render_band(filter, source, mask, grid.band(first, count), value, band))
            failed = true;
    });
    return failed ? QImage() : preview;
}
