#pragma once

// The magic wand's region and mask update done the straightforward way, as
// the yardstick for the program's fast version: a breadth-first search over
// 8 neighbours with one byte of "queued" and one of "selected" per pixel, and
// the selected bytes painted into the mask as an 8-bit indexed image through
// a painter.

#include "floodfill.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QQueue>

#include <vector>

namespace wandreference {

// One byte per pixel (index y * width + x), 1 for the pixels of the region.
inline std::vector<unsigned char> regionMarks(const QImage& image, const QPoint& seed, int tolerance)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<unsigned char> queued(size_t(width) * size_t(height), 0);
    std::vector<unsigned char> selected(size_t(width) * size_t(height), 0);
    std::vector<const unsigned int*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = reinterpret_cast<const unsigned int*>(image.constScanLine(y));
    const unsigned int reference = rows[size_t(seed.y())][seed.x()];
    static const int dx[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    static const int dy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    QQueue<QPoint> queue;
    queue.enqueue(seed);
    while (!queue.isEmpty()) {
        const QPoint p = queue.dequeue();
        if (pixel_diff(reference, rows[size_t(p.y())][p.x()]) > tolerance)
            continue;
        selected[size_t(p.y()) * size_t(width) + size_t(p.x())] = 1;
        for (int i = 0; i < 8; ++i) {
            const int x = p.x() + dx[i];
            const int y = p.y() + dy[i];
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            unsigned char& mark = queued[size_t(y) * size_t(width) + size_t(x)];
            if (mark)
                continue;
            mark = 1;
            queue.enqueue(QPoint(x, y));
        }
    }
    return selected;
}

// Paints the region into `mask`: black (selected) or, when subtracting, white
// (deselected) where a mark is set; transparent elsewhere.
inline void selectRegion(QBitmap& mask, const QImage& image, const QPoint& seed, int tolerance, bool subtract)
{
    std::vector<unsigned char> marks = regionMarks(image, seed, tolerance);
    QImage indexed(marks.data(), image.width(), image.height(), image.width(), QImage::Format_Indexed8);
    indexed.setColorTable({0x00ffffffu, subtract ? 0xffffffffu : 0xff000000u});
    QPainter painter(&mask);
    painter.drawImage(0, 0, indexed);
}

} // namespace wandreference
