/*
 * Draws a thick line by measuring, for each pixel of its bounding box, the distance to the nearest
 * point of the segment and turning that into alpha.
 */
#include "roundpensegment.h"

#include <algorithm>
#include <cmath>

QImage round_pen_segment(const QPointF& from, const QPointF& to, double diameter, bool soft, QPoint* topLeft)
{
    const double radius = std::max(diameter, 1.0) / 2;
    const int left = int(std::floor(std::min(from.x(), to.x()) - radius));
    const int top = int(std::floor(std::min(from.y(), to.y()) - radius));
    const int right = int(std::ceil(std::max(from.x(), to.x()) + radius));
    const int bottom = int(std::ceil(std::max(from.y(), to.y()) + radius));
    QImage layer(right - left + 1, bottom - top + 1, QImage::Format_ARGB32_Premultiplied);
    *topLeft = QPoint(left, top);
    if (layer.isNull())
        return layer;
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    const double length2 = dx * dx + dy * dy;
    const double inner = soft ? radius / 2 : radius;
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<quint32*>(layer.scanLine(y - top));
        for (int x = left; x <= right; ++x) {
            const double px = x - from.x();
            const double py = y - from.y();
            // Clamping t makes the ends round, as past an end the nearest point is that end. A
            // zero-length segment keeps t = 0, which avoids dividing by zero and gives a disc.
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            const double d = std::sqrt(ex * ex + ey * ey);
            double coverage = 0;
            if (d <= inner) {
                coverage = 1;
            } else if (d < radius) {
                // Only soft pens get here, since a hard one has inner equal to radius. With
                // diameter 8, radius is 4 and inner 2, so d = 3 gives s = 0.5, coverage 0.5 and
                // alpha 128.
                const double s = 1 - (d - inner) / (radius - inner);
                coverage = s * s * (3 - 2 * s);
            }
            line[x - left] = quint32(std::lround(coverage * 255)) << 24;
        }
    }
    return layer;
}
