#include "bumpfilter.h"

#include "log.h"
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

const Filter::Description relief = {QT_TRANSLATE_NOOP("Filter", "Morlelure"), QT_TRANSLATE_NOOP("Filter", "Value"),
                                    -100, 100, 50, QT_TRANSLATE_NOOP("Filter", "Morleluring...")};

// What the rows of one run read: the source rows, the whole-pixel
// displacements per map entry (dx, dy, and shift = dy * stride + dx) and the
// rectangle of output pixels whose sources all lie inside the image.
struct Displacements
{
    const quint32* const* rows;
    const int* dx;
    const int* dy;
    const qsizetype* shift;
    int mapWidth;
    int mapHeight;
    int width;
    int height;
    int innerTop;
    int innerBottom;
    int innerLeft;
    int innerRight;
    // Whether the inner pixels are written past the caches (see apply()).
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

// Columns from .. to - 1 of output row y. A function of its own, so that its
// loops see plain values.
void relief_row(const Displacements& moves, int y, int from, int to, quint32* out)
{
    const int mapWidth = moves.mapWidth;
    const int width = moves.width;
    const int height = moves.height;
    const quint32* const* rows = moves.rows;
    const size_t mapRow = size_t(y % moves.mapHeight) * mapWidth;
    const int* rowDx = moves.dx + mapRow;
    const int* rowDy = moves.dy + mapRow;
    // Columns from..to in pieces of one map tile each.
    const auto forTiles = [mapWidth](int from, int to, auto&& copy) {
        for (int x = from; x < to;) {
            const int tileStart = x - x % mapWidth;
            const int end = std::min(to, tileStart + mapWidth);
            for (; x < end; ++x)
                copy(x, x - tileStart);
        }
    };
    const auto clamped = [&](int x, int tx) {
        const int sx = std::clamp(x + rowDx[tx], 0, width - 1);
        const int sy = std::clamp(y + rowDy[tx], 0, height - 1);
        out[x] = rows[sy][sx];
    };
    if (y < moves.innerTop || y >= moves.innerBottom || moves.innerLeft >= moves.innerRight) {
        forTiles(from, to, clamped);
        return;
    }
    const qsizetype* rowShift = moves.shift + mapRow;
    const quint32* in = rows[y];
    const int left = std::clamp(moves.innerLeft, from, to);
    const int right = std::clamp(moves.innerRight, left, to);
    forTiles(from, left, clamped);
    const auto shifted = [&](auto store) {
        forTiles(left, right, [&](int x, int tx) { store(out + x, in[x + rowShift[tx]]); });
    };
    if (moves.streamed)
        shifted([](quint32* to, quint32 pixel) { stream_pixel(to, pixel); });
    else
        shifted([](quint32* to, quint32 pixel) { *to = pixel; });
    forTiles(right, to, clamped);
}

} // namespace

BumpFilter::BumpFilter(QWidget* parent, const char* mapFileName)
    : Filter(relief, parent)
{
    if (!loadBump(mapFileName))
        log("bump error\n");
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

bool BumpFilter::apply(const QImage& source, QImage& result, int value, const FilterProgress& progress) const
{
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
    std::vector<qsizetype> shift(gradients.size());
    for (size_t i = 0; i < gradients.size(); ++i)
        shift[i] = dy[i] * stride + dx[i];
    const auto [dxMin, dxMax] = std::minmax_element(dx.begin(), dx.end());
    const auto [dyMin, dyMax] = std::minmax_element(dy.begin(), dy.end());
    // Rows and columns whose sources all lie inside the image.
    const int innerTop = std::max(0, -*dyMin);
    const int innerBottom = height - std::max(0, *dyMax);
    const int innerLeft = std::max(0, -*dxMin);
    const int innerRight = width - std::max(0, *dxMax);

    std::vector<const quint32*> rows(size_t(std::max(height, 0)));
    for (int y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<const quint32*>(source.constScanLine(y));
    const WritableRows resultRows(result);

    // A result larger than the last-level cache would be pushed out of it
    // before it is read again; written past the caches it costs no reads.
    constexpr qint64 streamedPixels = 8 * 1024 * 1024;
    const bool streamed = width * qint64(height) > streamedPixels;
    const Displacements moves {rows.data(), dx.data(), dy.data(), shift.data(), bumpWidth, bumpHeight, width,
                               height, innerTop, innerBottom, innerLeft, innerRight, streamed};

    // A band is done in strips of columns, each top to bottom, narrow enough
    // that the source rows a strip reads (the band's rows and the greatest
    // displacements around them) stay in the processor's cache on wide
    // pictures. Tall bands let a strip reuse what it has fetched, and read
    // less twice: each band reads `reach` rows beyond its own again, which on
    // several threads costs memory bandwidth the bands share.
    const int reach = std::max(0, *dyMax) - std::min(0, *dyMin) + 1;
    const int bandRows = std::max(band_rows(height, width), std::min(256, height / (4 * thread_count())));
    constexpr qint64 windowBytes = 512 * 1024;
    const int spread = std::max(0, *dxMax) - std::min(0, *dxMin);
    const int strip = int(std::clamp<qint64>(windowBytes / (4 * qint64(bandRows + reach)) - spread, bumpWidth,
                                             std::max(width, 1)));
    return run_in_bands(height, bandRows, [&](int begin, int end) {
        for (int from = 0; from < width; from += strip) {
            const int to = std::min(width, from + strip);
            for (int y = begin; y < end; ++y) {
                // The lowest source row this row may read is first touched at
                // scattered columns; fetching it ahead of time hides the misses.
                if (const int ahead = y + std::max(0, *dyMax) + 1; ahead < height)
                    for (int x = std::max(0, from + *dxMin); x < std::min(width, to + *dxMax); x += 16)
                        __builtin_prefetch(rows[ahead] + x);
                relief_row(moves, y, from, to, resultRows[y]);
            }
        }
        end_streaming();
    }, progress);
}

bool BumpFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result, int value) const
{
    if (gradients.empty())
        return Filter::applySampled(source, grid, result, value);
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
