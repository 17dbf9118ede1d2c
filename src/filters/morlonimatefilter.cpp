/*
 * Repeats a silhouette picture over an image as tiles and squeezes each tile row into the
 * silhouette's width there, painting the rest black. Loading reduces the picture to a table with
 * one source offset and inside flag per tile pixel, and both pixel paths work from that table. The
 * full run first condenses it into one run per table row and then handles image rows in bands,
 * while the sampled path looks up single entries; both must pick the same source columns. An empty
 * table means no silhouette, and must be ruled out before the tile size serves as a divisor.
 */
#include "morlonimatefilter.h"

#include "roundhalfup.h"
#include "runinbands.h"
#include "samplegrid.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>

namespace {

constexpr quint32 black = 0xff000000u;

const Filter::Description tile = {QT_TRANSLATE_NOOP("Filter", "Morlonimate"), "morlonimate", {},
                                  QT_TRANSLATE_NOOP("Filter", "Morlonimating...")};

// One table row of width n whose silhouette run spans first..last (-1, -1
// when the row has none): the run is stretched onto the whole width. A run
// of a single pixel takes the middle of the tile.
std::vector<std::pair<int, bool>> calc_ofs(int n, int first, int last)
{
    std::vector<std::pair<int, bool>> row(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        row[i] = {i, false};
    if (first == -1 || last == -1 || first > last)
        return row;
    // A single pixel would make the span 0 and the division below 0/0, so it is settled first.
    if (first == last) {
        row[first] = {n / 2, true};
        return row;
    }
    const double span = last - first;
    // The run's first column maps to 0 and its last to n - 1. With n = 8, first = 2 and last = 5
    // the span is 3, and columns 2 to 5 get 0, 7/3, 14/3 and 7, rounded to 0, 2, 5 and 7.
    for (int j = 0; j <= last - first; ++j)
        row[first + j] = {int(round_half_up(j / span * (n - 1))), true};
    return row;
}

// The silhouette's span in one table row: calc_ofs marks one unbroken run
// per row, black before and after it, source columns inside it.
struct Run
{
    int first = 0;
    int end = 0;
    // offsets[k] is the source column for tile column first + k.
    std::vector<int> offsets;
};

// One image row of `width` pixels, tile after tile, squeezed into `run`.
void squeeze_row(const quint32* in, quint32* out, int width, const Run& run, int tileWidth)
{
    const int* offsets = run.offsets.data();
    for (int tileX = 0; tileX < width; tileX += tileWidth) {
        // At width 10 and tile width 8 the second tile has n = 2, and its run is clipped to those
        // two columns.
        const int n = std::min(tileWidth, width - tileX);
        const quint32* tileIn = in + tileX;
        quint32* tileOut = out + tileX;
        const int first = std::min(run.first, n);
        const int end = std::min(run.end, n);
        std::fill(tileOut, tileOut + first, black);
        if (n == tileWidth) {
            // Offsets reach at most tileWidth - 1, so a full tile needs no bound check per pixel.
            for (int tx = first; tx < end; ++tx)
                tileOut[tx] = tileIn[offsets[tx - first]];
        } else {
            // The last, partial tile: sources beyond the right edge take the last column.
            for (int tx = first; tx < end; ++tx)
                tileOut[tx] = tileIn[std::min(offsets[tx - first], n - 1)];
        }
        std::fill(tileOut + std::max(end, first), tileOut + n, black);
    }
}

} // namespace

MorlonimateFilter::MorlonimateFilter(QObject* parent, const QString& silhouetteFileName)
    : Filter(tile, parent)
{
    // A failed load is not reported here; the table stays empty, which isReady() shows.
    loadTable(silhouetteFileName);
}

MorlonimateFilter::~MorlonimateFilter() = default;

bool MorlonimateFilter::loadTable(const QString& fileName)
{
    QImage picture;
    if (!picture.load(fileName))
        return false;
    // The cast to QRgb below relies on 32 bits per pixel.
    picture.convertTo(QImage::Format_RGB32);
    rowTable.resize(size_t(picture.height()));
    tileWidth = picture.width();
    tileHeight = picture.height();
    for (int y = 0; y < tileHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int first = -1;
        int last = -1;
        // Just the outermost matches count: with matches at columns 2 and 5, columns 3 and 4 are
        // inside too, whatever their colour.
        for (int x = 0; x < tileWidth; ++x) {
            if (qRed(line[x]) == 0) {
                if (first == -1)
                    first = x;
                last = x;
            }
        }
        rowTable[y] = calc_ofs(tileWidth, first, last);
    }
    return true;
}

bool MorlonimateFilter::isReady() const
{
    return !rowTable.empty();
}

bool MorlonimateFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                              const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    if (rowTable.empty()) {
        copyPixels(source, result);
        return true;
    }

    std::vector<Run> runs(rowTable.size());
    for (size_t ty = 0; ty < rowTable.size(); ++ty) {
        const auto& entries = rowTable[ty];
        Run& run = runs[ty];
        const auto inside = [](const std::pair<int, bool>& e) { return e.second; };
        run.first = int(std::find_if(entries.begin(), entries.end(), inside) - entries.begin());
        run.end = int(entries.rend() - std::find_if(entries.rbegin(), entries.rend(), inside));
        // A row without silhouette yields first = tileWidth and end = 0; raising end to first
        // makes the run empty, and squeeze_row() then paints that tile row black.
        run.end = std::max(run.end, run.first);
        for (int tx = run.first; tx < run.end; ++tx)
            run.offsets.push_back(entries[size_t(tx)].first);
    }

    const WritableRows resultRows(result);
    // Bands only read the shared runs and write their own result rows, so they may finish in any
    // order.
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            squeeze_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), resultRows[y], width,
                        runs[size_t(y % tileHeight)], tileWidth);
    }, progress);
}

bool MorlonimateFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                     const FilterSettings& settings) const
{
    // Without a table the tile size is 0, and the modulo below would divide by it.
    if (rowTable.empty())
        return Filter::applySampled(source, grid, result, settings);
    if (!prepareSampled(grid, result))
        return false;
    const int lastColumn = source.width() - 1;
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const int y = grid.rows[j];
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(int(j)));
        const auto& entries = rowTable[size_t(y % tileHeight)];
        for (size_t i = 0; i < grid.columns.size(); ++i) {
            const int x = grid.columns[i];
            const int tx = x % tileWidth;
            const auto& [offset, inside] = entries[size_t(tx)];
            // x - tx is the tile's left edge. At width 10 and tile width 8, x = 9 with offset 5
            // points to column 13 and is held at 9, the column squeeze_row() reaches through n -
            // 1.
            out[i] = inside ? in[std::min(x - tx + offset, lastColumn)] : black;
        }
    }
    return true;
}
