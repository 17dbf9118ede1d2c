#include "bumpfilter.h"

#include "log.h"
#include "samplegrid.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

const Filter::Description relief = {QT_TRANSLATE_NOOP("Filter", "Morlelure"), QT_TRANSLATE_NOOP("Filter", "Value"),
                                    -100, 100, 50, QT_TRANSLATE_NOOP("Filter", "Morleluring...")};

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
// one value are whole numbers per map entry.
void BumpFilter::displacements(int value, std::vector<int>& dx, std::vector<int>& dy) const
{
    const double k = value * 0.025;
    dx.resize(gradients.size());
    dy.resize(gradients.size());
    for (size_t i = 0; i < gradients.size(); ++i) {
        dx[i] = int(std::floor(gradients[i].first * k));
        dy[i] = int(std::floor(gradients[i].second * k));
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

    for (int y = 0; y < height; ++y) {
        // The lowest source row this row may read is first touched at
        // scattered columns; fetching it whole ahead of time hides the misses.
        if (const int ahead = y + std::max(0, *dyMax) + 1; ahead < height)
            for (int x = 0; x < width; x += 16)
                __builtin_prefetch(rows[ahead] + x);
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        const size_t mapRow = size_t(y % bumpHeight) * bumpWidth;
        const int* rowDx = &dx[mapRow];
        const int* rowDy = &dy[mapRow];
        // Columns from..to in pieces of one map tile each.
        const auto forTiles = [this](int from, int to, auto&& copy) {
            for (int x = from; x < to;) {
                const int tileStart = x - x % bumpWidth;
                const int end = std::min(to, tileStart + bumpWidth);
                for (; x < end; ++x)
                    copy(x, x - tileStart);
            }
        };
        const auto clamped = [&](int x, int tx) {
            const int sx = std::clamp(x + rowDx[tx], 0, width - 1);
            const int sy = std::clamp(y + rowDy[tx], 0, height - 1);
            out[x] = rows[sy][sx];
        };
        if (y < innerTop || y >= innerBottom || innerLeft >= innerRight) {
            forTiles(0, width, clamped);
        } else {
            const qsizetype* rowShift = &shift[mapRow];
            const quint32* in = rows[y];
            forTiles(0, innerLeft, clamped);
            forTiles(innerLeft, innerRight, [&](int x, int tx) { out[x] = in[x + rowShift[tx]]; });
            forTiles(innerRight, width, clamped);
        }
        if (!progress(y))
            return false;
    }
    return true;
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
