#include "renderpreview.h"

#include "filter.h"
#include "samplegrid.h"
#include "sourceover.h"

#include <new>

QImage render_preview(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                      int value)
{
    QImage preview = grid.gather(source);
    QImage result;
    try {
        if (preview.isNull() || !filter.applySampled(source, grid, result, value))
            return QImage();
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    const int count = int(grid.columns.size());
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const auto* drawn = reinterpret_cast<const quint32*>(result.constScanLine(int(j)));
        auto* out = reinterpret_cast<quint32*>(preview.scanLine(int(j)));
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
    return preview;
}
