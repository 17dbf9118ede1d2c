/*
 * Stamps an opaque-edged square at each step along the longer axis into a layer just large enough
 * for the whole segment, so overlapping stamps rewrite the same colour instead of blending.
 */
#include "squarepensegment.h"

#include "roundhalfup.h"

#include <algorithm>
#include <cstdlib>

QImage square_pen_segment(const QPoint& from, const QPoint& to, int edge, QRgb colour, QPoint* topLeft)
{
    edge = std::max(edge, 1);
    const int before = (edge - 1) / 2;
    // With edge 3, going from (5, 5) to (2, 5), before is 1, the corner (1, 4) and the size 6 x 3.
    const QPoint corner(std::min(from.x(), to.x()) - before, std::min(from.y(), to.y()) - before);
    const QSize size(std::abs(to.x() - from.x()) + edge, std::abs(to.y() - from.y()) + edge);
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    *topLeft = corner;
    if (layer.isNull())
        return layer;
    layer.fill(0);
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int count = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= count; ++i) {
        // When both ends are the same pixel, count is 0 and a single square is stamped; the test
        // avoids dividing by zero.
        const double t = count ? double(i) / count : 0.0;
        const int x = from.x() + int(round_half_up(dx * t)) - before - corner.x();
        const int y = from.y() + int(round_half_up(dy * t)) - before - corner.y();
        for (int row = y; row < y + edge; ++row) {
            auto* line = reinterpret_cast<quint32*>(layer.scanLine(row));
            std::fill(line + x, line + x + edge, colour);
        }
    }
    return layer;
}
