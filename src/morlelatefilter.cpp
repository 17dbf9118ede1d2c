#include "morlelatefilter.h"

#include "brushtool.h"
#include "canvas.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// A stamp centre for an image of `area`, reaching up to `size` pixels beyond
// every edge: one rand() for x, then one for y.
QPoint rand_point(int size, const QSize& area)
{
    const int x = std::rand() % (area.width() + 2 * size) - size;
    const int y = std::rand() % (area.height() + 2 * size) - size;
    return QPoint(x, y);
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

} // namespace

MorlelateFilter::MorlelateFilter(QWidget* parent)
    : Filter(parent)
    , shape(QStringLiteral(":/data/morl_bitmap_small.png"))
{
}

MorlelateFilter::~MorlelateFilter() = default;

void MorlelateFilter::run(Canvas* canvas, bool repeat)
{
    if (!askParameter(repeat, QStringLiteral("Morlelate"), QStringLiteral("Size"), 4, 100, &size))
        return;
    const int s = size;
    const qint64 count = stampCount(canvas->image().size(), s);
    runSteps(canvas, QStringLiteral("Morlelating..."), int(std::min<qint64>(count, INT_MAX)),
             [this, s](const QImage& source, QImage& result, const FilterProgress& progress) {
                 return apply(source, result, s, progress);
             });
}

qint64 MorlelateFilter::stampCount(const QSize& area, int size)
{
    return qint64(area.width()) * area.height() * 4 / (qint64(size) * size);
}

bool MorlelateFilter::apply(const QImage& source, QImage& result, int size, const FilterProgress& progress) const
{
    prepareResult(source, result);
    result.fill(0);
    const QSize area = source.size();
    const qint64 count = stampCount(area, size);

    // Built once per key and run, in the colour of the key's first sample.
    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<QImage> stamps;

    QPainter painter(&result);
    for (qint64 i = 0; i < count; ++i) {
        const QPoint p = rand_point(size, area);
        const QPoint sample = clamp_pos(p, area);
        const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
        int& index = stampIndex[size_t(stamp_key(colour))];
        if (index < 0) {
            index = int(stamps.size());
            stamps.push_back(create_brush(shape, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size));
        }
        painter.drawImage(QPoint(p.x() - size, p.y() - size), stamps[size_t(index)]);
        if (i % 100 == 0 && !progress(int(std::min<qint64>(i, INT_MAX))))
            return false;
    }
    return true;
}
