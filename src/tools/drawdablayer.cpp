#include "drawdablayer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

void draw_dab_layer(QPainter& painter, const QPoint& topLeft, const QImage& layer)
{
    // The painter splits the drawing of 96 rows or more between threads.
    constexpr int bandRows = 64;
    for (int top = 0; top < layer.height(); top += bandRows) {
        const QRect band(0, top, layer.width(), std::min(bandRows, layer.height() - top));
        painter.drawImage(topLeft + band.topLeft(), layer, band);
    }
}
