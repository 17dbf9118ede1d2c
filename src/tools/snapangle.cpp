/*
 * Works in polar form: the length from start is kept while the angle is rounded to a whole number
 * of steps.
 */
#include "snapangle.h"

#include "roundhalfup.h"

#include <cmath>

QPoint snap_angle(const QPoint& start, const QPoint& end, double degrees)
{
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double length = std::hypot(dx, dy);
    // There is no direction to snap.
    if (length == 0)
        return end;
    const double step = degrees * M_PI / 180;
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    return start + QPoint(int(round_half_up(length * std::cos(angle))), int(round_half_up(length * std::sin(angle))));
}
