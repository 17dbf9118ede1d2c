#include "morlelatefilter.h"

#include "bandbuckets.h"
#include "mosaicstamps.h"
#include "runinbands.h"
#include "samplegrid.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

const Filter::Description mosaic = {QT_TRANSLATE_NOOP("Filter", "Morlelate"), QT_TRANSLATE_NOOP("Filter", "Size"),
                                    4, 100, 16, QT_TRANSLATE_NOOP("Filter", "Morlelating...")};

constexpr int keyCount = 1 << 15;

// How many stamps ahead of the one being drawn a band fetches the pixels of.
constexpr qint64 prefetchDistance = 2;

// A stamp centre for an image of `area`, reaching up to `size` pixels beyond
// every edge, from two random numbers: `x` first, then `y`.
QPoint rand_point(int size, const QSize& area, int x, int y)
{
    return QPoint(x % (area.width() + 2 * size) - size, y % (area.height() + 2 * size) - size);
}

// The nearest pixel of an image of `area` (not empty).
QPoint clamp_pos(const QPoint& point, const QSize& area)
{
    return QPoint(std::min(std::max(point.x(), 0), area.width() - 1),
                  std::min(std::max(point.y(), 0), area.height() - 1));
}

// Stamp cache key: 5 bits per colour channel.
int stamp_key(QRgb colour)
{
    const quint32 key = colour & 0xf8f8f8u;
    return int(((key >> 9) & 0x7c00u) | ((key >> 6) & 0x03e0u) | ((key >> 3) & 0x001fu));
}

// A stamp with its top-left corner at `topLeft`: by its key while it is
// being placed, then by its index in the run's MosaicStamps.
struct Placed
{
    QPoint topLeft;
    int stamp;
};

// The stamps of a run, one per colour key, in the colour of the key's first
// sample in stamp order.
struct KeyedStamps
{
    KeyedStamps(const MaskBits& shape, int size)
        : stamps(shape, size)
    {
    }

    MosaicStamps stamps;
    std::vector<int> index = std::vector<int>(keyCount, -1);
};

// Places the stamps first .. end - 1 of a run of half-size `size` over
// `source` from their random numbers (two per stamp; `random` points at
// stamp first's), on all threads. Appends those whose top-left corner
// `keep` accepts to `placed`, in stamp order and by stamp index, and gives
// every key met for the first time in the run a stamp in `keyed`.
template <typename Keep>
void place_stamps(const QImage& source, int size, const int* random, qint64 first, qint64 end, KeyedStamps& keyed,
                  std::vector<Placed>& placed, const Keep& keep)
{
    const QSize area = source.size();
    struct Part
    {
        std::vector<Placed> kept;
        // The keys the part meets first, with the colour of their first sample.
        std::vector<std::pair<int, QRgb>> firstOfKey;
    };
    const qint64 total = end - first;
    const int partCount = int(std::clamp<qint64>(total / 4096, 1, thread_count()));
    const qint64 perPart = (total + partCount - 1) / partCount;
    auto parts = std::vector<Part>(size_t(partCount));
    run_in_bands(partCount, 1, [&](int p, int) {
        Part& part = parts[size_t(p)];
        std::vector<char> met(keyCount, 0);
        const qint64 partEnd = std::min(total, (p + 1) * perPart);
        for (qint64 i = p * perPart; i < partEnd; ++i) {
            const QPoint centre = rand_point(size, area, random[2 * i], random[2 * i + 1]);
            const QPoint sample = clamp_pos(centre, area);
            const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
            const int key = stamp_key(colour);
            if (!met[size_t(key)] && keyed.index[size_t(key)] < 0) {
                met[size_t(key)] = 1;
                part.firstOfKey.emplace_back(key, colour);
            }
            const QPoint topLeft = centre - QPoint(size, size);
            if (keep(topLeft))
                part.kept.push_back({topLeft, key});
        }
    }, FilterProgress());

    std::vector<QRgb> newColours;
    for (const Part& part : parts)
        for (const auto& [key, colour] : part.firstOfKey)
            if (keyed.index[size_t(key)] < 0) {
                keyed.index[size_t(key)] = keyed.stamps.count() + int(newColours.size());
                newColours.push_back(colour);
            }
    keyed.stamps.add(newColours);

    std::vector<size_t> offsets(parts.size() + 1, placed.size());
    for (size_t p = 0; p < parts.size(); ++p)
        offsets[p + 1] = offsets[p] + parts[p].kept.size();
    placed.resize(offsets.back());
    run_in_bands(partCount, 1, [&](int p, int) {
        auto out = placed.begin() + qsizetype(offsets[size_t(p)]);
        for (const Placed& kept : parts[size_t(p)].kept)
            *out++ = {kept.topLeft, keyed.index[size_t(kept.stamp)]};
    }, FilterProgress());
}

} // namespace

MorlelateFilter::MorlelateFilter(QWidget* parent)
    : Filter(mosaic, parent)
    , shape(QBitmap(QStringLiteral(":/data/morl_bitmap_small.png")))
{
}

MorlelateFilter::~MorlelateFilter() = default;

int MorlelateFilter::stepCount(const QSize& area, int size) const
{
    return int(std::min<qint64>(stampCount(area, size), INT_MAX));
}

qint64 MorlelateFilter::stampCount(const QSize& area, int size)
{
    return qint64(area.width()) * area.height() * 4 / (qint64(size) * size);
}

// The stamps are drawn in chunks of the run, each over bands of rows short
// enough to stay in the processor's cache while every stamp that reaches the
// band is drawn into it, clipped to it, in stamp order: each pixel sees the
// same stamps in the same order as when they are drawn one after the other
// over the whole image, so the result is the same for every band height and
// every thread count. Bands go to all threads.
//
// The random numbers of a chunk are drawn on the calling thread before its
// stamps are placed, two per stamp in stamp order. The progress tests of a
// chunk's stamps are made before its random numbers are drawn, so that a
// cancelled run has called rand() exactly as often as when it stops after
// the stamp whose test is refused: the stamps up to that one still draw
// theirs (their pixels are discarded with the run). Random numbers kept by a
// preview are taken before rand() is called.
bool MorlelateFilter::apply(const QImage& source, QImage& result, int size, const FilterProgress& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const QSize area = source.size();
    const int width = area.width();
    const int height = area.height();
    const qint64 count = stampCount(area, size);
    const WritableRows rows(result);

    constexpr qint64 bandBytes = 256 * 1024;
    const qint64 fitting = std::min<qint64>(bandBytes / (4 * qint64(std::max(width, 1))),
                                            height / (4 * qint64(thread_count())));
    const int bandRows = int(std::min<qint64>(std::max<qint64>(fitting, 4), std::max(height, 1)));
    const int bandCount = (height + bandRows - 1) / bandRows;
    // Four chunks: every chunk passes over the whole image once more.
    const qint64 chunkStamps = std::max<qint64>(2000, (count + 3) / 4);

    KeyedStamps keyed(shape, size);
    const MosaicStamps& stamps = keyed.stamps;
    const int side = stamps.side();
    std::vector<int> random;
    std::vector<Placed> placed;
    BandBuckets<Placed> buckets;
    const auto bands_of = [&](const Placed& p, int& firstBand, int& lastBand) {
        const int top = std::max(0, p.topLeft.y());
        const int bottom = std::min(height, p.topLeft.y() + side);
        firstBand = top / bandRows;
        lastBand = bottom > top ? (bottom - 1) / bandRows : firstBand - 1;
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

        random.resize(size_t(2 * (end - first)));
        for (int& r : random)
            r = nextRandom();
        placed.clear();
        place_stamps(source, size, random.data(), first, end, keyed, placed, [](const QPoint&) { return true; });
        if (!stamps.isEmpty())
            buckets.fill(placed, bandCount, bands_of);

        run_in_bands(bandCount, 1, [&](int band, int) {
            const int rowBegin = band * bandRows;
            const int rowEnd = std::min(height, rowBegin + bandRows);
            // The stamps reach the band's pixels in random order; fetching
            // the band in one sweep first turns their misses into a stream.
            for (int y = rowBegin; y < rowEnd; ++y) {
                if (!cleared)
                    std::fill_n(rows[y], width, 0u);
                else
                    for (int x = 0; x < width; x += 16)
                        __builtin_prefetch(rows[y] + x, 1);
            }
            if (stamps.isEmpty())
                return;
            const auto rows_of = [&](const Placed& p, int& firstRow, int& endRow) {
                firstRow = std::max(0, rowBegin - p.topLeft.y());
                endRow = std::min(side, rowEnd - p.topLeft.y());
            };
            const qint64 bandEnd = buckets.end(band);
            for (qint64 k = buckets.begin(band); k < bandEnd; ++k) {
                // The pixels of a stamp a few ahead are in the band, but
                // rarely in the nearest cache: they are fetched meanwhile.
                if (k + prefetchDistance < bandEnd) {
                    const Placed& ahead = buckets.at(k + prefetchDistance);
                    int firstRow, endRow;
                    rows_of(ahead, firstRow, endRow);
                    stamps.prefetch(ahead.stamp);
                    for (int sy = firstRow; sy < endRow; ++sy)
                        stamps.prefetchRow(sy, rows[ahead.topLeft.y() + sy] + ahead.topLeft.x(), -ahead.topLeft.x(),
                                           width - ahead.topLeft.x());
                }
                const Placed& p = buckets.at(k);
                int firstRow, endRow;
                rows_of(p, firstRow, endRow);
                for (int sy = firstRow; sy < endRow; ++sy)
                    stamps.drawRow(p.stamp, sy, rows[p.topLeft.y() + sy] + p.topLeft.x(), -p.topLeft.x(),
                                   width - p.topLeft.x());
            }
        }, FilterProgress());
        cleared = true;
        first = end;
    } while (first < count);
    return true;
}

int MorlelateFilter::nextRandom() const
{
    if (takenAhead == drawnAhead.size())
        return std::rand();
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
        drawnAhead.push_back(std::rand());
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
bool MorlelateFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result, int size) const
{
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
    KeyedStamps keyed(shape, size);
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

    std::vector<Placed> placed;
    place_stamps(source, size, drawnAhead.data() + takenAhead, 0, count, keyed, placed, [&](const QPoint& topLeft) {
        int firstColumn, endColumn, firstRow, endRow;
        covered(topLeft, firstColumn, endColumn, firstRow, endRow);
        return firstColumn < endColumn && firstRow < endRow;
    });

    const int gridRows = int(grid.rows.size());
    const int bandRows = band_rows(gridRows, qint64(grid.columns.size()));
    const int bandCount = (gridRows + bandRows - 1) / bandRows;
    BandBuckets<Placed> buckets;
    buckets.fill(placed, bandCount, [&](const Placed& p, int& firstBand, int& lastBand) {
        int firstColumn, endColumn, firstRow, endRow;
        covered(p.topLeft, firstColumn, endColumn, firstRow, endRow);
        firstBand = firstRow / bandRows;
        lastBand = (endRow - 1) / bandRows;
    });
    placed = std::vector<Placed>();

    // With every column of the area sampled (zoom 1 and above) a stamp row's
    // samples are its pixels side by side, drawn as a row.
    const bool everyColumn = grid.columns.back() - grid.columns.front() + 1 == int(grid.columns.size());
    const WritableRows rows(result);
    run_in_bands(bandCount, 1, [&](int band, int) {
        const int bandBegin = band * bandRows;
        const int bandEnd = std::min(gridRows, bandBegin + bandRows);
        for (qint64 k = buckets.begin(band); k < buckets.end(band); ++k) {
            const Placed& p = buckets.at(k);
            int firstColumn, endColumn, firstRow, endRow;
            covered(p.topLeft, firstColumn, endColumn, firstRow, endRow);
            for (int j = std::max(firstRow, bandBegin); j < std::min(endRow, bandEnd); ++j) {
                const int sy = grid.rows[size_t(j)] - p.topLeft.y();
                quint32* out = rows[j];
                if (everyColumn) {
                    // Sample i lies on the stamp's column i + shift.
                    const int shift = grid.columns.front() - p.topLeft.x();
                    stamps.drawRow(p.stamp, sy, out - shift, firstColumn + shift, endColumn + shift);
                    continue;
                }
                const MosaicStamps::Row& row = stamps.row(sy);
                for (int i = firstColumn; i < endColumn; ++i) {
                    const int sx = grid.columns[size_t(i)] - p.topLeft.x();
                    if (sx >= row.begin && sx < row.end)
                        out[i] = source_over_pixel(stamps.pixel(p.stamp, sx, sy), out[i]);
                }
            }
        }
    }, FilterProgress());
    return true;
}
