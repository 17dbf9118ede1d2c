#include "bumpfilter.h"

#include "runinbands.h"
#include "samplegrid.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const Filter::Description relief = {QT_TRANSLATE_NOOP("Filter", "Morlelure"), "morlelure",
                                    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Value"), "value", -100, 100, 50)},
                                    QT_TRANSLATE_NOOP("Filter", "Morleluring...")};

// The offset of a result pixel's source from the pixel itself, in pixels.
using Offset = qsizetype;

// What the rows of one run read. A result pixel is its row's pixel at an
// offset per map column (rows above or below the image clamped to the
// nearest inside), moved back inside where that column falls off the left or
// right side.
struct Displacements
{
    const quint32* const* rows;
    const int* dx;
    const int* dy;
    // The offsets dy * stride + dx of the rows whose sources all lie between
    // the top and the bottom of the image, laid out as the map.
    const Offset* innerOffsets;
    qsizetype stride;
    int mapWidth;
    int mapHeight;
    int width;
    int height;
    int innerTop;
    int innerBottom;
    int innerLeft;
    int innerRight;
    // Whether the result is written past the caches (see apply()).
    bool streamed;
};

// The offsets of row y, whose sources may lie above or below the image.
void fill_offsets(const Displacements& moves, int y, Offset* offsets)
{
    const size_t mapRow = size_t(y % moves.mapHeight) * moves.mapWidth;
    for (int tx = 0; tx < moves.mapWidth; ++tx) {
        const int sy = std::clamp(y + moves.dy[mapRow + tx], 0, moves.height - 1);
        offsets[tx] = (sy - y) * moves.stride + moves.dx[mapRow + tx];
    }
}

// One result row: where it reads, where it writes, and per map column the
// offsets and the horizontal displacements.
struct RowWork
{
    const quint32* in;
    quint32* out;
    const Offset* offsets;
    const int* dx;
    int mapWidth;
    int width;
    bool streamed;
};

// A result pixel written past the caches where the processor can; the
// thread that wrote such pixels calls end_streaming() before it hands them over.
void stream_pixel(quint32* to, quint32 pixel)
{
#ifdef __SSE2__
    _mm_stream_si32(reinterpret_cast<int*>(to), int(pixel));
#else
    *to = pixel;
#endif
}

void end_streaming()
{
#ifdef __SSE2__
    _mm_sfence();
#endif
}

// n columns of one map tile: `to[j] = from[j + offsets[j]]`. Apart from the
// others the pointers let the compiler keep the loop to loads and stores.
template <typename Store>
void copy_run(const quint32* __restrict from, quint32* __restrict to, const Offset* __restrict offsets, int n,
              Store store)
{
#pragma GCC unroll 16
    for (int j = 0; j < n; ++j)
        store(to + j, from[j + offsets[j]]);
}

// Columns begin .. end - 1 one pixel at a time; `sideways` when some of
// them read beyond the left or right side.
template <typename Store>
void copy_columns(const RowWork& row, int begin, int end, bool sideways, Store store)
{
    for (int x = begin; x < end;) {
        const int tx = x % row.mapWidth;
        const int n = std::min(end - x, row.mapWidth - tx);
        const quint32* from = row.in + x;
        quint32* to = row.out + x;
        const Offset* offsets = row.offsets + tx;
        if (sideways) {
            const int* dx = row.dx + tx;
            for (int j = 0; j < n; ++j) {
                const int sx = x + j + dx[j];
                store(to + j, from[j + offsets[j] + std::clamp(sx, 0, row.width - 1) - sx]);
            }
        } else {
            copy_run(from, to, offsets, n, store);
        }
        x += n;
    }
}

void shifted_columns(const RowWork& row, int begin, int end, bool sideways)
{
    if (row.streamed)
        copy_columns(row, begin, end, sideways, [](quint32* to, quint32 pixel) { stream_pixel(to, pixel); });
    else
        copy_columns(row, begin, end, sideways, [](quint32* to, quint32 pixel) { *to = pixel; });
}

// Columns from .. to - 1 of result row y; `edgeOffsets` has room for a map
// row. A function of its own, so that its loops see plain values.
void relief_row(const Displacements& moves, int y, int from, int to, quint32* out, Offset* edgeOffsets)
{
    const size_t mapRow = size_t(y % moves.mapHeight) * moves.mapWidth;
    const Offset* offsets = moves.innerOffsets + mapRow;
    if (y < moves.innerTop || y >= moves.innerBottom) {
        fill_offsets(moves, y, edgeOffsets);
        offsets = edgeOffsets;
    }
    const RowWork row {moves.rows[y], out, offsets, moves.dx + mapRow, moves.mapWidth, moves.width, moves.streamed};
    // Three parts: the columns that may read beyond the left side, those
    // that read inside, the rest.
    const int left = std::clamp(moves.innerLeft, from, to);
    const int right = std::clamp(moves.innerRight, left, to);
    shifted_columns(row, from, left, true);
    shifted_columns(row, left, right, false);
    shifted_columns(row, right, to, true);
}

} // namespace

BumpFilter::BumpFilter(QObject* parent, const char* mapFileName)
    : Filter(relief, parent)
{
    // Without its map the filter is not ready and does nothing (isReady()).
    loadBump(mapFileName);
}

BumpFilter::~BumpFilter() = default;

bool BumpFilter::loadBump(const char* fileName)
{
    QImage map;
    if (!map.load(QString::fromUtf8(fileName)))
        return false;
    map.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = map.width();
    const int h = map.height();

    std::vector<int> luminance(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(map.constScanLine(y));
        for (int x = 0; x < w; ++x)
            luminance[size_t(y) * w + x] = (11 * qRed(line[x]) + 16 * qGreen(line[x]) + 5 * qBlue(line[x])) / 32;
    }

    gradients.assign(size_t(w) * size_t(h), {0.0f, 0.0f});
    for (int y = 0; y < h; ++y) {
        const int* above = &luminance[size_t((y + h - 1) % h) * w];
        const int* row = &luminance[size_t(y) * w];
        const int* below = &luminance[size_t((y + 1) % h) * w];
        for (int x = 0; x < w; ++x) {
            const int left = (x + w - 1) % w;
            const int right = (x + 1) % w;
            gradients[size_t(y) * w + x] = {float(row[right] - row[left]), float(below[x] - above[x])};
        }
    }
    bumpWidth = w;
    bumpHeight = h;
    return true;
}

bool BumpFilter::isReady() const
{
    return !gradients.empty();
}

// floor(x + g * k) = x + floor(g * k) for whole x, so the displacements of
// one value are whole numbers per map entry. The slopes are differences of
// two 8-bit luminances, whole numbers from -255 to 255: floor(g * k) is
// computed once per slope rather than once per map entry.
void BumpFilter::displacements(int value, std::vector<int>& dx, std::vector<int>& dy) const
{
    constexpr int steepest = 255;
    const double k = value * 0.025;
    int bySlope[2 * steepest + 1];
    for (int g = -steepest; g <= steepest; ++g)
        bySlope[g + steepest] = int(std::floor(float(g) * k));
    dx.resize(gradients.size());
    dy.resize(gradients.size());
    for (size_t i = 0; i < gradients.size(); ++i) {
        dx[i] = bySlope[int(gradients[i].first) + steepest];
        dy[i] = bySlope[int(gradients[i].second) + steepest];
    }
}

bool BumpFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                       const ProgressCallback& progress) const
{
    const int value = settings.integer(0);
    if (!prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    if (gradients.empty()) {
        copyPixels(source, result);
        return true;
    }

    // Away from the borders no clamping is needed and a displacement is a
    // single offset in pixels.
    const qsizetype stride = source.bytesPerLine() / 4;
    std::vector<int> dx;
    std::vector<int> dy;
    displacements(value, dx, dy);
    const auto [dxMin, dxMax] = std::minmax_element(dx.begin(), dx.end());
    const auto [dyMin, dyMax] = std::minmax_element(dy.begin(), dy.end());
    // Rows and columns whose sources all lie inside the image.
    const int innerTop = std::max(0, -*dyMin);
    const int innerBottom = height - std::max(0, *dyMax);
    const int innerLeft = std::max(0, -*dxMin);
    const int innerRight = width - std::max(0, *dxMax);

    std::vector<Offset> innerOffsets(gradients.size());
    for (size_t i = 0; i < gradients.size(); ++i)
        innerOffsets[i] = dy[i] * stride + dx[i];

    std::vector<const quint32*> rows(size_t(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<const quint32*>(source.constScanLine(y));
    const WritableRows resultRows(result);

    // A result larger than the last-level cache would be pushed out of it
    // before it is read again; written past the caches it costs no reads.
    constexpr qint64 streamedPixels = 8 * 1024 * 1024;
    const bool streamed = width * qint64(height) > streamedPixels;
    const Displacements moves {rows.data(), dx.data(),  dy.data(),  innerOffsets.data(), stride,    bumpWidth,
                               bumpHeight,  width,      height,     innerTop,            innerBottom, innerLeft,
                               innerRight,  streamed};

    // A band is done in strips of columns, each top to bottom. Threads share
    // the last-level cache and the memory bandwidth, so there the strips are
    // narrow enough that the source rows a strip reads (the band's rows and
    // the greatest displacements around them) stay in the thread's own
    // cache. One thread has the last-level cache to itself and takes strips
    // of a fixed width that its nearer caches follow best. Tall bands let a
    // strip reuse what it has fetched, and read less twice: each band reads
    // `reach` rows beyond its own again.
    const int reach = std::max(0, *dyMax) - std::min(0, *dyMin) + 1;
    const int bandRows = std::max(band_rows(height, width), std::min(256, height / (4 * thread_count())));
    constexpr qint64 windowBytes = 512 * 1024;
    constexpr qint64 oneThreadStrip = 512;
    const int spread = std::max(0, *dxMax) - std::min(0, *dxMin);
    const qint64 fitting = thread_count() == 1 ? oneThreadStrip
                                               : windowBytes / (4 * qint64(bandRows + reach)) - spread;
    const int strip = int(std::clamp<qint64>(fitting, bumpWidth, std::max(width, 1)));
    return run_in_bands(height, bandRows, [&](int begin, int end) {
        std::vector<Offset> edgeOffsets(static_cast<size_t>(bumpWidth));
        for (int from = 0; from < width; from += strip) {
            const int to = std::min(width, from + strip);
            for (int y = begin; y < end; ++y) {
                // The lowest source row the next row may read is first
                // touched at scattered columns, too many streams for the
                // processor to follow; fetching it ahead of time hides the misses.
                if (const int ahead = y + std::max(0, *dyMax) + 1; ahead < height)
                    for (int x = std::max(0, from + *dxMin); x < std::min(width, to + *dxMax); x += 16)
                        __builtin_prefetch(rows[ahead] + x);
                relief_row(moves, y, from, to, resultRows[y], edgeOffsets.data());
            }
        }
        end_streaming();
    }, progress);
}

bool BumpFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                              const FilterSettings& settings) const
{
    if (gradients.empty())
        return Filter::applySampled(source, grid, result, settings);
    const int value = settings.integer(0);
    if (!prepareSampled(grid, result))
        return false;
    std::vector<int> dx;
    std::vector<int> dy;
    displacements(value, dx, dy);
    std::vector<int> mapColumns(grid.columns.size());
    for (size_t i = 0; i < grid.columns.size(); ++i)
        mapColumns[i] = grid.columns[i] % bumpWidth;
    const int width = source.width();
    const int height = source.height();
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        const int y = grid.rows[j];
        const size_t mapRow = size_t(y % bumpHeight) * bumpWidth;
        auto* out = reinterpret_cast<quint32*>(result.scanLine(int(j)));
        for (size_t i = 0; i < grid.columns.size(); ++i) {
            const size_t m = mapRow + size_t(mapColumns[i]);
            const int sx = std::clamp(grid.columns[i] + dx[m], 0, width - 1);
            const int sy = std::clamp(y + dy[m], 0, height - 1);
            out[i] = reinterpret_cast<const quint32*>(source.constScanLine(sy))[sx];
        }
    }
    return true;
}
