/*
 * Paints one 16 x 16 period of pixel() into an image that the brush repeats both ways.
 */
#include "checkerboard.h"

#include <QImage>

QBrush Checkerboard::brush()
{
    QImage tile(2 * square, 2 * square, QImage::Format_RGB32);
    for (int y = 0; y < tile.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x)
            line[x] = pixel(x, y);
    }
    return QBrush(tile);
}
