/*
 * Renders a filter's result at the grid's samples and lays it over the picture, within the
 * selection. A filter whose sample rows can be computed apart gets the grid in bands on several
 * threads; otherwise, or with few rows, one call does it all. Both ways go through render_band(),
 * and a failure in any band makes the whole preview null.
 */
#include "renderpreview.h"

#include "filter.h"
#include "runinbands.h"
#include "samplegrid.h"
#include "sourceover.h"
#include "threadcount.h"
#include "writablerows.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// The fewest rows worth a band of their own.
constexpr int minimumBandRows = 32;

// The preview of `grid` into `preview`, of its size.
bool render_band(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                 const FilterSettings& settings, QImage& preview)
{
    // Running out of memory becomes a plain false here, so the exception does not leave a band's
    // work.
    QImage result;
    try {
        if (!filter.applySampled(source, grid, result, settings))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The result goes onto the picture as a run would lay it.
    const bool replaces = filter.description().composition == QPainter::CompositionMode_Source;
    const auto lay = [replaces](const quint32* drawn, quint32* out, int count) {
        if (replaces)
            std::copy_n(drawn, count, out);
        else
            source_over(drawn, out, count);
    };
    const int count = int(grid.columns.size());
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(grid.rows[j]));
        const auto* drawn = reinterpret_cast<const quint32*>(result.constScanLine(int(j)));
        auto* out = reinterpret_cast<quint32*>(preview.scanLine(int(j)));
        // The picture goes in first: source-over needs it beneath the result, and unselected
        // samples simply keep it.
        for (int i = 0; i < count; ++i)
            out[i] = in[grid.columns[size_t(i)]];
        if (mask.isNull()) {
            lay(drawn, out, count);
            continue;
        }
        // Runs of selected samples, each drawn at once.
        const uchar* bits = mask.constScanLine(grid.rows[j]);
        // The mask is addressed by image column, not by sample index, lowest bit first: column 10
        // is bit 2 of byte 1.
        const auto selected = [&](int i) {
            const int x = grid.columns[size_t(i)];
            return (bits[x >> 3] >> (x & 7)) & 1;
        };
        // With samples selected as 0 1 1 0 1, this lays the runs 1..2 and 4..4.
        for (int i = 0; i < count;) {
            if (!selected(i)) {
                ++i;
                continue;
            }
            const int first = i;
            while (i < count && selected(i))
                ++i;
            lay(drawn + first, out + first, i - first);
        }
    }
    return true;
}

} // namespace

QImage render_preview(const Filter& filter, const QImage& source, const QImage& mask, const SampleGrid& grid,
                      const FilterSettings& settings)
{
    QImage preview(grid.size(), QImage::Format_ARGB32_Premultiplied);
    // Also taken for an empty grid, as a QImage without width or height is null.
    if (preview.isNull())
        return preview;
    const int rows = int(grid.rows.size());
    if (!filter.samplesRowsApart() || rows < 2 * minimumBandRows)
        return render_band(filter, source, mask, grid, settings, preview) ? preview : QImage();

    // One band per thread (a filter's work may set up tables per call), each
    // writing its own rows of the preview.
    const int bandRows = std::max(minimumBandRows, (rows + thread_count() - 1) / thread_count());
    // 1000 rows on 8 threads make bands of 125; 100 rows would make 13, which the minimum raises
    // to 32.
    const WritableRows previewRows(preview);
    std::atomic<bool> failed = false;
    run_in_bands(rows, bandRows, [&](int first, int end) {
        // Wraps the preview's own memory without copying, so what render_band() writes to row 0 of
        // the band lands in row `first` of the preview. The preview's stride must be passed along,
        // and the preview must outlive the band.
        QImage band(reinterpret_cast<uchar*>(previewRows[first]), preview.width(), end - first, preview.bytesPerLine(),
                    QImage::Format_ARGB32_Premultiplied);
        if (!render_band(filter, source, mask, grid.band(first, end - first), settings, band))
            failed = true;
    }, ProgressCallback());
    return failed ? QImage() : preview;
}
