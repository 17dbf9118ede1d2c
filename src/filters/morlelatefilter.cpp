#include "morlelatefilter.h"

#include "brushtool.h"
#include "maskbits.h"
#include "samplegrid.h"
#include "sourceover.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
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

    explicit Stamp(QImage stamp)
        : image(std::move(stamp))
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

    QImage image;
    std::vector<Row> rows;
};

// Draws `stamp` with its top-left corner at `topLeft` over the image whose
// rows are `rows` (width `width`), cut off at the image's edges.
void draw_stamp(const Stamp& stamp, const QPoint& topLeft, const std::vector<quint32*>& rows, int width)
{
    const int height = int(rows.size());
    const int firstRow = std::max(0, -topLeft.y());
    const int endRow = std::min(stamp.image.height(), height - topLeft.y());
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
        const auto* in = reinterpret_cast<const quint32*>(stamp.image.constScanLine(sy));
        quint32* out = rows[size_t(topLeft.y() + sy)] + topLeft.x();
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

} // namespace

MorlelateFilter::MorlelateFilter(QWidget* parent)
    : Filter(mosaic, parent)
    , shape(QStringLiteral(":/data/morl_bitmap_small.png"))
    , shapeBits(shape.isNull() ? QImage() : MaskBits(shape).image())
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

bool MorlelateFilter::apply(const QImage& source, QImage& result, int size, const FilterProgress& progress) const
{
    if (!prepareResult(source, result))
        return false;
    result.fill(0);
    const QSize area = source.size();
    const qint64 count = stampCount(area, size);

    std::vector<quint32*> rows(size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        rows[size_t(y)] = reinterpret_cast<quint32*>(result.scanLine(y));

    // Built once per key and run, in the colour of the key's first sample.
    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<Stamp> stamps;

    // The stamps between two progress tests (stamp 0 alone, then 1 to 100,
    // 101 to 200, ...) are placed first and drawn afterwards, so that the
    // scattered pixels they read and write can be fetched ahead; the random
    // numbers are still drawn two per stamp, in stamp order, and none beyond
    // the stamp whose progress test cancels the run.
    struct Placed
    {
        QPoint centre;
        const QRgb* sample;
        int stamp;
    };
    std::vector<Placed> batch;
    constexpr int lookahead = 3;
    const auto prefetch_target = [&](const QPoint& centre) {
        const int left = std::max(0, centre.x() - size);
        const int right = std::min(area.width(), centre.x() + size);
        const int top = std::max(0, centre.y() - size);
        const int bottom = std::min(area.height(), centre.y() + size);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; x += 16)
                __builtin_prefetch(rows[size_t(y)] + x, 1);
    };

    for (qint64 first = 0; first < count;) {
        const qint64 last = first == 0 ? 0 : std::min(count - 1, (first + 99) / 100 * 100);
        batch.clear();
        for (qint64 i = first; i <= last; ++i) {
            const QPoint p = rand_point(size, area, [this] { return nextRandom(); });
            const QPoint sample = clamp_pos(p, area);
            const QRgb* pixel = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y())) + sample.x();
            __builtin_prefetch(pixel);
            batch.push_back({p, pixel, -1});
        }
        for (Placed& placed : batch) {
            const QRgb colour = *placed.sample;
            int& index = stampIndex[size_t(stamp_key(colour))];
            if (index < 0) {
                index = int(stamps.size());
                stamps.emplace_back(create_brush(shapeBits, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size));
            }
            placed.stamp = index;
        }
        for (size_t j = 0; j < batch.size() && j < lookahead; ++j)
            prefetch_target(batch[j].centre);
        for (size_t j = 0; j < batch.size(); ++j) {
            if (j + lookahead < batch.size())
                prefetch_target(batch[j + lookahead].centre);
            const QPoint topLeft = batch[j].centre - QPoint(size, size);
            draw_stamp(stamps[size_t(batch[j].stamp)], topLeft, rows, area.width());
        }
        if (last % 100 == 0 && !progress(int(std::min<qint64>(last, INT_MAX))))
            return false;
        first = last + 1;
    }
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

bool MorlelateFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result, int size) const
{
    if (!prepareSampled(grid, result))
        return false;
    result.fill(0);
    const QSize area = source.size();
    const qint64 count = stampCount(area, size);
    drawAhead(size_t(2 * count));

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

    // Every stamp in order, for the colour that is first to give each key;
    // those that reach the grid's area are drawn.
    std::vector<QRgb> keyColour(1 << 15);
    std::vector<bool> keyKnown(1 << 15, false);
    struct Placed
    {
        QPoint topLeft;
        int key;
    };
    std::vector<Placed> seenStamps;
    const int edge = 2 * size;
    size_t next = 0;
    for (qint64 i = 0; i < count; ++i) {
        const QPoint p = rand_point(size, area, [&] { return drawnAhead[next++]; });
        const QPoint sample = clamp_pos(p, area);
        const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
        const int key = stamp_key(colour);
        if (!keyKnown[size_t(key)]) {
            keyKnown[size_t(key)] = true;
            keyColour[size_t(key)] = colour;
        }
        const QRect square(p.x() - size, p.y() - size, edge, edge);
        if (square.intersects(seen))
            seenStamps.push_back({square.topLeft(), key});
    }

    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<Stamp> stamps;
    for (const Placed& placed : seenStamps) {
        int& index = stampIndex[size_t(placed.key)];
        if (index < 0) {
            index = int(stamps.size());
            const QRgb colour = keyColour[size_t(placed.key)];
            stamps.emplace_back(create_brush(shapeBits, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size));
        }
        const Stamp& stamp = stamps[size_t(index)];
        if (stamp.image.isNull())
            continue; // no silhouette
        const QRect covered = QRect(placed.topLeft, QSize(edge, edge)) & seen;
        const int firstColumn = columnAt[size_t(covered.left() - seen.x())];
        const int endColumn = columnAt[size_t(covered.right() + 1 - seen.x())];
        const int firstRow = rowAt[size_t(covered.top() - seen.y())];
        const int endRow = rowAt[size_t(covered.bottom() + 1 - seen.y())];
        for (int j = firstRow; j < endRow; ++j) {
            const int sy = grid.rows[size_t(j)] - placed.topLeft.y();
            const Stamp::Row& row = stamp.rows[size_t(sy)];
            const auto* in = reinterpret_cast<const quint32*>(stamp.image.constScanLine(sy));
            auto* out = reinterpret_cast<quint32*>(result.scanLine(j));
            for (int i = firstColumn; i < endColumn; ++i) {
                const int sx = grid.columns[size_t(i)] - placed.topLeft.x();
                if (sx >= row.begin && sx < row.end)
                    source_over(in + sx, out + i, 1);
            }
        }
    }
    return true;
}
