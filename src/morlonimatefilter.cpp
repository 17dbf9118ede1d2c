/*
 * Covers the picture with repeated silhouettes: inside each one the full width of the tile is
 * squeezed into the silhouette's run, row by row, and everything outside is opaque black. The
 * constructor has loadTable() turn the silhouette picture into rows of (source column, visible)
 * pairs. run() hands apply() to runSteps(), and apply() looks up each pixel in that table without
 * changing it.
 */
#include "morlonimatefilter.h"

#include "canvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// One table row of width n whose silhouette run spans first..last (-1, -1
// when the row has none): the run is stretched onto the whole width. A run
// of a single pixel takes the middle of the tile.
std::vector<std::pair<int, bool>> calc_ofs(int n, int first, int last)
{
    // Columns outside the run keep false, which apply() paints black.
    std::vector<std::pair<int, bool>> row(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        row[i] = {i, false};
    if (first == -1 || last == -1 || first > last)
        return row;
    if (first == last) {
        row[first] = {n / 2, true};
        return row;
    }
    // With n = 11 and a run of 3..5, span is 2 and columns 3, 4 and 5 map to 0, 5 and 10, so both
    // edges of the tile are reached.
    const double span = last - first;
    for (int j = 0; j <= last - first; ++j)
        row[first + j] = {int(std::floor(j / span * (n - 1) + 0.5)), true};
    return row;
}

} // namespace

MorlonimateFilter::MorlonimateFilter(QWidget* parent, const QString& silhouetteFileName)
    : Filter(parent)
{
    loadTable(silhouetteFileName);
}

MorlonimateFilter::~MorlonimateFilter() = default;

bool MorlonimateFilter::loadTable(const QString& fileName)
{
    QImage picture;
    if (!picture.load(fileName))
        return false;
    // The QRgb cast below relies on 32-bit pixels.
    picture.convertTo(QImage::Format_RGB32);
    rowTable.resize(size_t(picture.height()));
    tileWidth = picture.width();
    tileHeight = picture.height();
    for (int y = 0; y < tileHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < tileWidth; ++x) {
            // A red of 0 marks the silhouette. Only the outermost columns are kept, so a gap
            // within a row counts as part of the run.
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

void MorlonimateFilter::run(Canvas* canvas, bool)
{
    // The table is empty when the silhouette could not be loaded; the filter then does nothing.
    if (rowTable.empty())
        return;
    // The last step is height - 1, the highest y that apply() reports.
    runSteps(canvas, QStringLiteral("Morlonimating..."), canvas->image().height() - 1,
             [this](const QImage& source, QImage& result, const FilterProgress& progress) {
                 return apply(source, result, progress);
             });
}

bool MorlonimateFilter::apply(const QImage& source, QImage& result, const FilterProgress& progress) const
{
    prepareResult(source, result);
    const int width = source.width();
    const int height = source.height();
    if (rowTable.empty()) {
        for (int y = 0; y < height; ++y)
            std::copy_n(source.constScanLine(y), size_t(width) * 4, result.scanLine(y));
        return true;
    }

    constexpr quint32 black = 0xff000000u;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        const std::pair<int, bool>* entries = rowTable[size_t(y % tileHeight)].data();
        for (int tileX = 0; tileX < width; tileX += tileWidth) {
            const int n = std::min(tileWidth, width - tileX);
            const quint32* tileIn = in + tileX;
            quint32* tileOut = out + tileX;
            // Only the last, partial tile can reach beyond the right edge.
            const int lastColumn = width - 1 - tileX;
            for (int tx = 0; tx < n; ++tx) {
                // In a cut-off tile the table can point past the image: with width 250 and tiles
                // of 100, the last tile starts at 200 and source columns are held to 49.
                const int sx = std::min(entries[tx].first, lastColumn);
                tileOut[tx] = entries[tx].second ? tileIn[sx] : black;
            }
        }
        if (!progress(y))
            return false;
    }
    return true;
}
