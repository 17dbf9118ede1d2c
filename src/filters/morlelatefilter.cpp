#include "morlelatefilter.h"

#include "bandbuckets.h"
#include "feedbackrandom.h"
#include "mosaicstamps.h"
#include "placestamps.h"
#include "runinbands.h"
#include "samplegrid.h"
#include "sealedpixels.h"
#include "stamprandoms.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QImage>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

const Filter::Description mosaic = {QT_TRANSLATE_NOOP("Filter", "Morlelate"), "morlelate",
                                    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Size"), "size", 4, 100, 16)},
                                    QT_TRANSLATE_NOOP("Filter", "Morlelating...")};

// The stamp rows a thread draws in a chunk of a run, and the most stamps a
// chunk holds: a chunk keeps about 32 bytes per stamp.
constexpr qint64 chunkRowsPerThread = 32 << 20;
constexpr qint64 chunkStampsMost = 16 << 20;

} // namespace

MorlelateFilter::MorlelateFilter(QObject* parent)
    : Filter(mosaic, parent)
    , shape(QBitmap(QStringLiteral(":/data/morl_bitmap_small.png")))
{
}

MorlelateFilter::~MorlelateFilter() = default;

int MorlelateFilter::stepCount(const QSize& area, const FilterSettings& settings) const
{
    return int(std::min<qint64>(stampCount(area, settings.integer(0)), INT_MAX));
}

qint64 MorlelateFilter::stampCount(const QSize& area, int size)
{
    return qint64(area.width()) * area.height() * 4 / (qint64(size) * size);
}

// The stamps are drawn in chunks of the run, each over tiles small enough to
// stay in the processor's cache while every stamp that reaches the tile is
// drawn into it, clipped to it, in stamp order: each pixel sees the same
// stamps in the same order as when they are drawn one after the other over
// the whole image, so the result is the same for every tile size and every
// thread count. Tiles go to all threads. A stamp row that later stamps of
// the chunk paint over opaquely, pixel for pixel, is left out: it would not
// show.
//
// The random numbers of a chunk are drawn by one thread, two per stamp in
// stamp order, while the others place the stamps drawn so far. The progress
// tests of a chunk's stamps are made before its random numbers are drawn, so
// that a cancelled run has drawn exactly as many as when it stops
// after the stamp whose test is refused: the stamps up to that one still
// draw theirs (their pixels are discarded with the run). Random numbers kept
// by a preview are taken before the generator is drawn from.
bool MorlelateFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                            const ProgressCallback& progress) const
{
    const int size = settings.integer(0);
    if (!prepareResult(source, result))
        return false;
    const QSize area = source.size();
    const int width = area.width();
    const int height = area.height();
    const qint64 count = stampCount(area, size);
    const WritableRows rows(result);

    // Tiles of strips of 2^stripShift columns (the last one narrower) and
    // 2^rowShift rows, each small enough to stay in the processor's cache,
    // and enough of them that threads finishing early find more.
    constexpr qint64 tileBytes = 512 * 1024;
    constexpr int stripShift = 11;
    const int strips = std::max(1, (width + (1 << stripShift) - 1) >> stripShift);
    const qint64 fitting = std::min<qint64>(tileBytes / (4 * qint64(std::clamp(width, 1, 1 << stripShift))),
                                            qint64(height) * strips / (4 * qint64(thread_count())));
    int rowShift = 2;
    while (rowShift < 24 && (qint64(2) << rowShift) <= fitting)
        ++rowShift;
    const int tileCount = ((height + (1 << rowShift) - 1) >> rowShift) * strips;

    KeyedStamps keyed(blankStamps(size));
    const MosaicStamps& stamps = keyed.stamps;
    const int side = stamps.side();
    // Stamps up to a word wide seal their rows by masks: per stamp row, the
    // columns it paints and those it paints opaque.
    struct RowMasks
    {
        quint64 paints;
        quint64 opaque;
    };
    std::vector<RowMasks> rowMasks;
    if (side <= 64 && !stamps.isEmpty())
        for (int sy = 0; sy < side; ++sy) {
            const MosaicStamps::Row& r = stamps.row(sy);
            rowMasks.push_back({SealedPixels::span(r.begin, r.end), SealedPixels::span(r.solidBegin, r.solidEnd)});
        }
    // As few chunks as keep each to about a fifth of a second: every chunk
    // passes over the whole image once more, and the fewer there are, the
    // more stamp rows the later stamps of a chunk hide.
    const qint64 chunkStamps
        = std::clamp<qint64>(chunkRowsPerThread * thread_count() / std::max(side, 1), 2000, chunkStampsMost);
    std::vector<int> random;
    std::vector<std::vector<PlacedStamp>> placed;
    BandBuckets<PlacedStamp> buckets;
    const auto tiles_of = [&](const PlacedStamp& p, const auto& add) {
        const int top = std::max(0, p.y);
        const int bottom = std::min(height, p.y + side);
        const int left = std::max(0, p.x);
        const int right = std::min(width, p.x + side);
        if (top >= bottom || left >= right)
            return;
        for (int row = top >> rowShift; row <= (bottom - 1) >> rowShift; ++row)
            for (int strip = left >> stripShift; strip <= (right - 1) >> stripShift; ++strip)
                add(row * strips + strip);
    };

    qint64 first = 0;
    bool cleared = false;
    do {
        const qint64 end = std::min(count, first + chunkStamps);
        for (qint64 step = (first + 99) / 100 * 100; step < end; step += 100) {
            if (!progress(int(std::min<qint64>(step, INT_MAX)))) {
                for (qint64 i = first; i <= step; ++i) {
                    nextRandom();
                    nextRandom();
                }
                return false;
            }
        }

        StampRandoms randoms(random, 2 * (end - first), [this] { return nextRandom(); });
        place_stamps(source, size, randoms, end - first, keyed, placed, [](const QPoint&) { return true; });
        if (!stamps.isEmpty())
            buckets.fill(placed, tileCount, tiles_of);

        run_in_bands(tileCount, 1, [&](int tile, int) {
            const int rowBegin = tile / strips << rowShift;
            const int rowEnd = std::min(height, rowBegin + (1 << rowShift));
            const int columnBegin = tile % strips << stripShift;
            const int columnEnd = std::min(width, columnBegin + (1 << stripShift));
            // The stamps reach the tile's pixels in random order; fetching
            // the tile in one sweep first turns their misses into a stream.
            for (int y = rowBegin; y < rowEnd; ++y) {
                if (!cleared)
                    std::fill(rows[y] + columnBegin, rows[y] + columnEnd, 0u);
                else
                    for (int x = columnBegin; x < columnEnd; x += 16)
                        __builtin_prefetch(rows[y] + x, 1);
            }
            if (stamps.isEmpty())
                return;
            // A stamp's rows in the tile, and its columns there, all in
            // stamp coordinates.
            const auto rows_of = [&](const PlacedStamp& p, int& firstRow, int& endRow) {
                firstRow = std::max(0, rowBegin - p.y);
                endRow = std::min(side, rowEnd - p.y);
            };
            const auto from = [&](const PlacedStamp& p) { return columnBegin - p.x; };
            const auto to = [&](const PlacedStamp& p) { return columnEnd - p.x; };
            const qint64 tileFirst = buckets.begin(tile);
            const qint64 tileEnd = buckets.end(tile);
            // From the last stamp to the first: which stamp rows show, a
            // bit per row, so that the drawing meets only the rows it draws.
            // `stamp_rows(p)` gives the test of the rows of stamp p: whether
            // row sy, at tile row y, shows, and sealing the pixels it paints
            // opaque.
            SealedPixels sealed;
            sealed.reset(columnEnd - columnBegin, rowEnd - rowBegin);
            const size_t showWords = size_t(side + 63) / 64;
            std::vector<quint64> shows(size_t(tileEnd - tileFirst) * showWords);
            const auto sweep = [&](const auto& stamp_rows) {
                for (qint64 k = tileEnd - 1; k >= tileFirst; --k) {
                    const PlacedStamp& p = buckets.at(k);
                    int firstRow, endRow;
                    rows_of(p, firstRow, endRow);
                    const auto row_shows = stamp_rows(p);
                    quint64* shown = shows.data() + size_t(k - tileFirst) * showWords;
                    for (int sy = endRow - 1; sy >= firstRow; --sy)
                        shown[sy >> 6] |= quint64(row_shows(p.y + sy - rowBegin, sy)) << (sy & 63);
                }
            };
            if (side <= 64) {
                // A stamp cut off by the tile's sides has its row masks cut
                // to its columns in the tile, lo .. hi - 1, and shifted to
                // start at lo; `at` is the tile's column of lo.
                std::vector<RowMasks> clipped(rowMasks.size());
                sweep([&](const PlacedStamp& p) {
                    const int lo = std::max(0, from(p));
                    const int hi = std::min(side, to(p));
                    const int at = p.x - columnBegin + lo;
                    const RowMasks* masks = rowMasks.data();
                    if (lo > 0 || hi < side) {
                        const quint64 clip = SealedPixels::span(lo, hi);
                        for (size_t sy = 0; sy < size_t(side); ++sy)
                            clipped[sy] = {(rowMasks[sy].paints & clip) >> lo, (rowMasks[sy].opaque & clip) >> lo};
                        masks = clipped.data();
                    }
                    return [&sealed, masks, at](int y, int sy) {
                        const bool hidden = sealed.allSet(y, at, masks[sy].paints);
                        sealed.set(y, at, masks[sy].opaque);
                        return !hidden;
                    };
                });
            } else {
                sweep([&](const PlacedStamp& p) {
                    return [&](int y, int sy) {
                        const MosaicStamps::Row& r = stamps.row(sy);
                        const int x = p.x - columnBegin;
                        const int begin = std::max(from(p), r.begin) + x;
                        const int end = std::min(to(p), r.end) + x;
                        const bool shown = begin < end && !sealed.allSet(y, begin, end);
                        const int solidBegin = std::max(from(p), r.solidBegin) + x;
                        const int solidEnd = std::min(to(p), r.solidEnd) + x;
                        if (solidBegin < solidEnd)
                            sealed.set(y, solidBegin, solidEnd);
                        return shown;
                    };
                });
            }
            for (qint64 k = tileFirst; k < tileEnd; ++k) {
                const PlacedStamp& p = buckets.at(k);
                const quint64* shown = shows.data() + size_t(k - tileFirst) * showWords;
                for (size_t w = 0; w < showWords; ++w)
                    for (quint64 bits = shown[w]; bits != 0; bits &= bits - 1) {
                        const int sy = int(w * 64) + __builtin_ctzll(bits);
                        stamps.drawRow(p.stamp, sy, rows[p.y + sy] + p.x, from(p), to(p));
                    }
            }
        }, ProgressCallback());
        cleared = true;
        first = end;
    } while (first < count);
    return true;
}

MosaicStamps MorlelateFilter::blankStamps(int size) const
{
    const QMutexLocker lock(&blankMutex);
    if (!blank || blank->side() != 2 * size)
        blank = std::make_unique<MosaicStamps>(shape, size);
    return *blank;
}

FeedbackRandom& MorlelateFilter::generator()
{
    static FeedbackRandom shared;
    return shared;
}

int MorlelateFilter::nextRandom() const
{
    if (takenAhead == drawnAhead.size())
        return generator().next();
    const int next = drawnAhead[takenAhead++];
    if (takenAhead == drawnAhead.size()) {
        drawnAhead.clear();
        takenAhead = 0;
    }
    return next;
}

void MorlelateFilter::drawAhead(size_t count) const
{
    while (drawnAhead.size() - takenAhead < count)
        drawnAhead.push_back(generator().next());
}

bool MorlelateFilter::samplesRowsApart() const
{
    return false;
}

// Every stamp of a run is placed, on all threads, from the kept random
// numbers, exactly as apply() places it; those that cover a sample are drawn
// at the samples over bands of the grid's rows on all threads, in stamp
// order within each band, so that every sample sees the stamps of apply() in
// apply()'s order.
bool MorlelateFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                   const FilterSettings& settings) const
{
    const int size = settings.integer(0);
    if (!prepareSampled(grid, result))
        return false;
    result.fill(0);
    const QSize area = source.size();
    const qint64 count = stampCount(area, size);
    drawAhead(size_t(2 * count));
    if (grid.isEmpty() || count == 0)
        return true;

    // Index of the first sample at or after each position of the grid's area
    // and one past it, so that a stamp finds the samples it covers at once.
    const auto firstSamples = [](const std::vector<int>& positions, int first, int extent) {
        std::vector<int> at(size_t(extent) + 1);
        size_t i = 0;
        for (int p = 0; p <= extent; ++p) {
            while (i < positions.size() && positions[i] < first + p)
                ++i;
            at[size_t(p)] = int(i);
        }
        return at;
    };
    const QRect seen = grid.area;
    const std::vector<int> columnAt = firstSamples(grid.columns, seen.x(), seen.width());
    const std::vector<int> rowAt = firstSamples(grid.rows, seen.y(), seen.height());
    KeyedStamps keyed(blankStamps(size));
    const MosaicStamps& stamps = keyed.stamps;
    if (stamps.isEmpty())
        return true;
    const int side = stamps.side();
    // The samples a stamp at `topLeft` covers: columns, then rows, [first, end).
    const auto covered = [&](const QPoint& topLeft, int& firstColumn, int& endColumn, int& firstRow, int& endRow) {
        const QRect square = QRect(topLeft, QSize(side, side)) & seen;
        if (square.isEmpty()) {
            firstColumn = endColumn = firstRow = endRow = 0;
            return;
        }
        firstColumn = columnAt[size_t(square.left() - seen.x())];
        endColumn = columnAt[size_t(square.right() + 1 - seen.x())];
        firstRow = rowAt[size_t(square.top() - seen.y())];
        endRow = rowAt[size_t(square.bottom() + 1 - seen.y())];
    };

    std::vector<std::vector<PlacedStamp>> placed;
    StampRandoms randoms(drawnAhead.data() + takenAhead, 2 * count);
    place_stamps(source, size, randoms, count, keyed, placed, [&](const QPoint& topLeft) {
        int firstColumn, endColumn, firstRow, endRow;
        covered(topLeft, firstColumn, endColumn, firstRow, endRow);
        return firstColumn < endColumn && firstRow < endRow;
    });

    const int gridRows = int(grid.rows.size());
    const int bandRows = band_rows(gridRows, qint64(grid.columns.size()));
    const int bandCount = (gridRows + bandRows - 1) / bandRows;
    BandBuckets<PlacedStamp> buckets;
    buckets.fill(placed, bandCount, [&](const PlacedStamp& p, const auto& add) {
        int firstColumn, endColumn, firstRow, endRow;
        covered(p.topLeft(), firstColumn, endColumn, firstRow, endRow);
        for (int band = firstRow / bandRows; band <= (endRow - 1) / bandRows; ++band)
            add(band);
    });
    placed = std::vector<std::vector<PlacedStamp>>();

    // With every column of the area sampled (zoom 1 and above) a stamp row's
    // samples are its pixels side by side, drawn as a row.
    const bool everyColumn = grid.columns.back() - grid.columns.front() + 1 == int(grid.columns.size());
    const WritableRows rows(result);
    run_in_bands(bandCount, 1, [&](int band, int) {
        const int bandBegin = band * bandRows;
        const int bandEnd = std::min(gridRows, bandBegin + bandRows);
        for (qint64 k = buckets.begin(band); k < buckets.end(band); ++k) {
            const PlacedStamp& p = buckets.at(k);
            int firstColumn, endColumn, firstRow, endRow;
            covered(p.topLeft(), firstColumn, endColumn, firstRow, endRow);
            for (int j = std::max(firstRow, bandBegin); j < std::min(endRow, bandEnd); ++j) {
                const int sy = grid.rows[size_t(j)] - p.y;
                quint32* out = rows[j];
                if (everyColumn) {
                    // Sample i lies on the stamp's column i + shift.
                    const int shift = grid.columns.front() - p.x;
                    stamps.drawRow(p.stamp, sy, out - shift, firstColumn + shift, endColumn + shift);
                    continue;
                }
                const MosaicStamps::Row& row = stamps.row(sy);
                for (int i = firstColumn; i < endColumn; ++i) {
                    const int sx = grid.columns[size_t(i)] - p.x;
                    if (sx >= row.begin && sx < row.end)
                        out[i] = source_over_pixel(stamps.pixel(p.stamp, sx, sy), out[i]);
                }
            }
        }
    }, ProgressCallback());
    return true;
}
