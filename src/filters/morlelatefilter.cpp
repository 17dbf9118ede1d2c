#include "morlelatefilter.h"

#include "brushtool.h"
#include "runinbands.h"
#include "samplegrid.h"
#include "sourceover.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

const Filter::Description mosaic = {QT_TRANSLATE_NOOP("Filter", "Morlelate"), QT_TRANSLATE_NOOP("Filter", "Size"),
                                    4, 100, 16, QT_TRANSLATE_NOOP("Filter", "Morlelating...")};

// A stamp centre for an image of `area`, reaching up to `size` pixels beyond
// every edge, from two random numbers: `next` for x, then for y.
template <typename Random>
QPoint rand_point(int size, const QSize& area, Random&& next)
{
    const int x = next() % (area.width() + 2 * size) - size;
    const int y = next() % (area.height() + 2 * size) - size;
    return QPoint(x, y);
}

// The nearest pixel of an image of `area` (not empty).
QPoint clamp_pos(const QPoint& point, const QSize& area)
{
    return QPoint(std::min(std::max(point.x(), 0), area.width() - 1),
                  std::min(std::max(point.y(), 0), area.height() - 1));
}

// A stamp with, per row, its non-transparent columns [begin, end) and the
// opaque run [solidBegin, solidEnd) inside them, so that drawing it copies
// the run and blends only the soft rim.
struct Stamp
{
    struct Row
    {
        int begin = 0;
        int end = 0;
        int solidBegin = 0;
        int solidEnd = 0;
    };

    Stamp() = default;
    explicit Stamp(QImage stamp)
        : image(std::move(stamp))
        , pixels(reinterpret_cast<const quint32*>(image.constBits()))
        , stride(image.bytesPerLine() / 4)
        , height(image.height())
        , rows(size_t(image.height()))
    {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            Row& row = rows[size_t(y)];
            row.end = image.width();
            while (row.begin < row.end && line[row.begin] == 0)
                ++row.begin;
            while (row.end > row.begin && line[row.end - 1] == 0)
                --row.end;
            row.solidBegin = row.begin;
            while (row.solidBegin < row.end && qAlpha(line[row.solidBegin]) != 255)
                ++row.solidBegin;
            row.solidEnd = row.solidBegin;
            while (row.solidEnd < row.end && qAlpha(line[row.solidEnd]) == 255)
                ++row.solidEnd;
        }
    }

    const quint32* line(int y) const { return pixels + y * stride; }

    QImage image;
    // The image's pixels, read by several threads at once without a call into it.
    const quint32* pixels = nullptr;
    qsizetype stride = 0;
    int height = 0;
    std::vector<Row> rows;
};

// Draws the rows rowBegin .. rowEnd - 1 of `stamp` placed with its top-left
// corner at `topLeft` over the image whose rows are `rows` (width `width`):
// the part of the stamp that falls in those rows, cut off at the image's
// left and right edges.
void draw_stamp(const Stamp& stamp, const QPoint& topLeft, const WritableRows& rows, int width, int rowBegin,
                int rowEnd)
{
    const int firstRow = std::max(0, rowBegin - topLeft.y());
    const int endRow = std::min(stamp.height, rowEnd - topLeft.y());
    const int minColumn = -topLeft.x();
    const int maxColumn = width - topLeft.x();
    for (int sy = firstRow; sy < endRow; ++sy) {
        const Stamp::Row& row = stamp.rows[size_t(sy)];
        const int begin = std::max(row.begin, minColumn);
        const int end = std::min(row.end, maxColumn);
        if (begin >= end)
            continue;
        const int solidBegin = std::clamp(row.solidBegin, begin, end);
        const int solidEnd = std::clamp(row.solidEnd, solidBegin, end);
        const quint32* in = stamp.line(sy);
        quint32* out = rows[topLeft.y() + sy] + topLeft.x();
        source_over(in + begin, out + begin, solidBegin - begin);
        std::copy(in + solidBegin, in + solidEnd, out + solidBegin);
        source_over(in + solidEnd, out + solidEnd, end - solidEnd);
    }
}

// Stamp cache key: 5 bits per colour channel.
int stamp_key(QRgb colour)
{
    const quint32 key = colour & 0xf8f8f8u;
    return int(((key >> 9) & 0x7c00u) | ((key >> 6) & 0x03e0u) | ((key >> 3) & 0x001fu));
}

// The stamp of index `stamp` with its top-left corner at `topLeft`.
struct Placed
{
    QPoint topLeft;
    int stamp;
};

// Placed stamps sorted into bands, in stamp order within each: those of band
// b are stamps[start[b] .. start[b + 1]).
struct BandBuckets
{
    // Sorts `placed` into `bandCount` bands; bands(p, first, last) gives the
    // bands first .. last that `p` reaches (none when last < first).
    template <typename Bands>
    void fill(const std::vector<Placed>& placed, int bandCount, Bands&& bands)
    {
        start.assign(size_t(bandCount) + 1, 0);
        for (const Placed& p : placed) {
            int firstBand, lastBand;
            bands(p, firstBand, lastBand);
            for (int b = firstBand; b <= lastBand; ++b)
                ++start[size_t(b) + 1];
        }
        for (int b = 0; b < bandCount; ++b)
            start[size_t(b) + 1] += start[size_t(b)];
        stamps.resize(size_t(start[size_t(bandCount)]));
        std::vector<qint64> fillAt(start.begin(), start.end() - 1);
        for (const Placed& p : placed) {
            int firstBand, lastBand;
            bands(p, firstBand, lastBand);
            for (int b = firstBand; b <= lastBand; ++b)
                stamps[size_t(fillAt[size_t(b)]++)] = p;
        }
    }

    std::vector<qint64> start;
    std::vector<Placed> stamps;
};

// Appends to `stamps` one stamp of half-size `size` per colour of `colours`,
// in their order, built on all threads. Throws std::bad_alloc when one cannot
// be had.
void add_stamps(const MaskBits& shape, const std::vector<QRgb>& colours, int size, std::vector<Stamp>& stamps)
{
    const size_t built = stamps.size();
    stamps.resize(built + colours.size());
    std::atomic<bool> outOfMemory {false};
    run_in_bands(int(colours.size()), 1, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            const QRgb colour = colours[size_t(i)];
            try {
                stamps[built + size_t(i)] =
                    Stamp(create_brush(shape, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size));
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
    }, FilterProgress());
    if (outOfMemory)
        throw std::bad_alloc();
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
// The random numbers and colours of a chunk are drawn on the calling thread
// before its bands, two rand() per stamp in stamp order. The progress tests
// of a chunk's stamps are made before its random numbers are drawn, so that
// a cancelled run has called rand() exactly as often as when it stops after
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

    // Built once per key and run, in the colour of the key's first sample.
    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<Stamp> stamps;
    std::vector<QRgb> newStamps;
    std::vector<Placed> placed;
    // Per band, the chunk's stamps that reach it.
    BandBuckets buckets;

    const auto bands_of = [&](const Placed& p, int& firstBand, int& lastBand) {
        const int top = std::max(0, p.topLeft.y());
        const int bottom = std::min(height, p.topLeft.y() + 2 * size);
        firstBand = top / bandRows;
        lastBand = bottom > top ? (bottom - 1) / bandRows : firstBand - 1;
    };

    const auto next = [this] { return nextRandom(); };
    qint64 first = 0;
    bool cleared = false;
    do {
        const qint64 end = std::min(count, first + chunkStamps);
        for (qint64 step = (first + 99) / 100 * 100; step < end; step += 100) {
            if (!progress(int(std::min<qint64>(step, INT_MAX)))) {
                for (qint64 i = first; i <= step; ++i)
                    rand_point(size, area, next);
                return false;
            }
        }

        placed.clear();
        for (qint64 i = first; i < end; ++i) {
            const QPoint p = rand_point(size, area, next);
            const QPoint sample = clamp_pos(p, area);
            const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
            int& index = stampIndex[size_t(stamp_key(colour))];
            if (index < 0) {
                index = int(stamps.size() + newStamps.size());
                newStamps.push_back(colour);
            }
            placed.push_back({p - QPoint(size, size), index});
        }

        // The chunk's new stamps, in their first samples' colours.
        add_stamps(shape, newStamps, size, stamps);
        newStamps.clear();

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
            for (qint64 k = buckets.start[size_t(band)]; k < buckets.start[size_t(band) + 1]; ++k) {
                const Placed& p = buckets.stamps[size_t(k)];
                draw_stamp(stamps[size_t(p.stamp)], p.topLeft, rows, width, rowBegin, rowEnd);
            }
        }, FilterProgress());
        cleared = true;
        first = end;
    } while (first < count);
    return true;
}

int MorlelateFilter::nextRandom() const
{
    if (drawnAhead.empty())
        return std::rand();
    const int next = drawnAhead.front();
    drawnAhead.pop_front();
    return next;
}

void MorlelateFilter::drawAhead(size_t count) const
{
    while (drawnAhead.size() < count)
        drawnAhead.push_back(std::rand());
}

bool MorlelateFilter::samplesRowsApart() const
{
    return false;
}

// Every stamp of a run is placed, in chunks on all threads, from the kept
// random numbers; each chunk notes the first colour of every key it meets and
// the stamps that cover a sample. A key's stamp takes the colour of its first
// chunk's first. The stamps are then drawn at the samples over bands of the
// grid's rows on all threads, in stamp order within each band, so that every
// sample sees the stamps of apply() in apply()'s order.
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
    const int edge = 2 * size;
    // The samples a stamp at `topLeft` covers: columns, then rows, [first, end).
    const auto covered = [&](const QPoint& topLeft, int& firstColumn, int& endColumn, int& firstRow, int& endRow) {
        const QRect square = QRect(topLeft, QSize(edge, edge)) & seen;
        if (square.isEmpty()) {
            firstColumn = endColumn = firstRow = endRow = 0;
            return;
        }
        firstColumn = columnAt[size_t(square.left() - seen.x())];
        endColumn = columnAt[size_t(square.right() + 1 - seen.x())];
        firstRow = rowAt[size_t(square.top() - seen.y())];
        endRow = rowAt[size_t(square.bottom() + 1 - seen.y())];
    };

    struct Chunk
    {
        std::vector<QRgb> firstColour;
        std::vector<char> known;
        // The stamps that cover a sample, their key as `stamp`.
        std::vector<Placed> seen;
    };
    const qint64 chunkStamps = std::max<qint64>(4096, (count + 4 * thread_count() - 1) / (4 * thread_count()));
    std::vector<Chunk> chunks(size_t((count + chunkStamps - 1) / chunkStamps));
    std::atomic<bool> outOfMemory {false};
    run_in_bands(int(chunks.size()), 1, [&](int c, int) {
        Chunk& chunk = chunks[size_t(c)];
        try {
            chunk.firstColour.resize(1 << 15);
            chunk.known.assign(1 << 15, 0);
            const qint64 begin = c * chunkStamps;
            const qint64 end = std::min(count, begin + chunkStamps);
            size_t next = size_t(2 * begin);
            for (qint64 i = begin; i < end; ++i) {
                const QPoint p = rand_point(size, area, [&] { return drawnAhead[next++]; });
                const QPoint sample = clamp_pos(p, area);
                const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
                const int key = stamp_key(colour);
                if (!chunk.known[size_t(key)]) {
                    chunk.known[size_t(key)] = 1;
                    chunk.firstColour[size_t(key)] = colour;
                }
                const QPoint topLeft = p - QPoint(size, size);
                int firstColumn, endColumn, firstRow, endRow;
                covered(topLeft, firstColumn, endColumn, firstRow, endRow);
                if (firstColumn < endColumn && firstRow < endRow)
                    chunk.seen.push_back({topLeft, key});
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }, FilterProgress());
    if (outOfMemory)
        return false;

    // The seen stamps in stamp order, each given the index of its key's stamp.
    std::vector<QRgb> keyColour(1 << 15);
    std::vector<char> keyKnown(1 << 15, 0);
    for (const Chunk& chunk : chunks)
        for (int key = 0; key < (1 << 15); ++key)
            if (!keyKnown[size_t(key)] && chunk.known[size_t(key)]) {
                keyKnown[size_t(key)] = 1;
                keyColour[size_t(key)] = chunk.firstColour[size_t(key)];
            }
    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<QRgb> colours;
    std::vector<Placed> placed;
    for (Chunk& chunk : chunks) {
        for (Placed p : chunk.seen) {
            int& index = stampIndex[size_t(p.stamp)];
            if (index < 0) {
                index = int(colours.size());
                colours.push_back(keyColour[size_t(p.stamp)]);
            }
            p.stamp = index;
            placed.push_back(p);
        }
        chunk = Chunk();
    }
    std::vector<Stamp> stamps;
    add_stamps(shape, colours, size, stamps);

    const int gridRows = int(grid.rows.size());
    const int bandRows = band_rows(gridRows, qint64(grid.columns.size()));
    const int bandCount = (gridRows + bandRows - 1) / bandRows;
    BandBuckets buckets;
    buckets.fill(placed, bandCount, [&](const Placed& p, int& firstBand, int& lastBand) {
        int firstColumn, endColumn, firstRow, endRow;
        covered(p.topLeft, firstColumn, endColumn, firstRow, endRow);
        firstBand = firstRow / bandRows;
        lastBand = (endRow - 1) / bandRows;
    });
    placed = std::vector<Placed>();

    // With every column of the area sampled (zoom 1 and above) a stamp row's
    // samples are its pixels side by side, drawn a run at a time.
    const bool everyColumn = grid.columns.back() - grid.columns.front() + 1 == int(grid.columns.size());
    const WritableRows rows(result);
    run_in_bands(bandCount, 1, [&](int band, int) {
        const int bandBegin = band * bandRows;
        const int bandEnd = std::min(gridRows, bandBegin + bandRows);
        for (qint64 k = buckets.start[size_t(band)]; k < buckets.start[size_t(band) + 1]; ++k) {
            const Placed& p = buckets.stamps[size_t(k)];
            const Stamp& stamp = stamps[size_t(p.stamp)];
            if (stamp.height == 0)
                continue; // no silhouette
            int firstColumn, endColumn, firstRow, endRow;
            covered(p.topLeft, firstColumn, endColumn, firstRow, endRow);
            // The first sample at or after the stamp's column `sx`.
            const auto sampleAt = [&](int sx) {
                return columnAt[size_t(std::clamp(p.topLeft.x() + sx - seen.x(), 0, seen.width()))];
            };
            for (int j = std::max(firstRow, bandBegin); j < std::min(endRow, bandEnd); ++j) {
                const int sy = grid.rows[size_t(j)] - p.topLeft.y();
                const Stamp::Row& row = stamp.rows[size_t(sy)];
                const quint32* in = stamp.line(sy);
                quint32* out = rows[j];
                // The samples on the row's non-transparent pixels, and among
                // them those on its opaque run, which are copied.
                const int begin = std::max(firstColumn, sampleAt(row.begin));
                const int end = std::min(endColumn, sampleAt(row.end));
                if (begin >= end)
                    continue;
                const int solidBegin = std::clamp(sampleAt(row.solidBegin), begin, end);
                const int solidEnd = std::clamp(sampleAt(row.solidEnd), solidBegin, end);
                if (everyColumn) {
                    // Sample i lies on the stamp's column i + shift.
                    const int shift = grid.columns[size_t(begin)] - p.topLeft.x() - begin;
                    source_over(in + (shift + begin), out + begin, solidBegin - begin);
                    std::copy(in + (shift + solidBegin), in + (shift + solidEnd), out + solidBegin);
                    source_over(in + (shift + solidEnd), out + solidEnd, end - solidEnd);
                    continue;
                }
                for (int i = begin; i < end; ++i) {
                    const quint32* pixel = in + (grid.columns[size_t(i)] - p.topLeft.x());
                    if (i >= solidBegin && i < solidEnd)
                        out[i] = *pixel;
                    else
                        source_over(pixel, out + i, 1);
                }
            }
        }
    }, FilterProgress());
    return true;
}
