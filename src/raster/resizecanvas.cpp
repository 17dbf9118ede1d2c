#include "resizecanvas.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

namespace {

// The old picture's first pixel along one axis of the new canvas.
int offset_along(int old, int size, bool start, bool end)
{
    if (start)
        return 0;
    if (end)
        return size - old;
    return (size - old) / 2;
}

} // namespace

QImage resize_canvas(const QImage& image, const QSize& size, Qt::Alignment anchor)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    QImage result(size, image.format());
    if (result.isNull())
        return QImage();
    result.setColorTable(image.colorTable());
    result.setDotsPerMeterX(image.dotsPerMeterX());
    result.setDotsPerMeterY(image.dotsPerMeterY());
    result.setColorSpace(image.colorSpace());
    result.fill(0);

    const int dx = offset_along(image.width(), size.width(), anchor & Qt::AlignLeft, anchor & Qt::AlignRight);
    const int dy = offset_along(image.height(), size.height(), anchor & Qt::AlignTop, anchor & Qt::AlignBottom);
    // The part of the old picture that lands on the new canvas, in new pixels.
    const QRect kept = QRect(QPoint(dx, dy), image.size()) & result.rect();
    const int bytes = image.depth() / 8;
    for (int y = kept.top(); y <= kept.bottom(); ++y)
        std::memcpy(result.scanLine(y) + qsizetype(kept.x()) * bytes,
                    image.constScanLine(y - dy) + qsizetype(kept.x() - dx) * bytes,
                    size_t(kept.width()) * size_t(bytes));
    return result;
}
