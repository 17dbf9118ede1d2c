#pragma once

#include <QPoint>

// `end` moved onto the nearest ray from `start` at a whole multiple of
// `degrees` (the distance from `start` kept, rounded to a pixel); `end`
// itself when it is `start`.
QPoint snap_angle(const QPoint& start, const QPoint& end, double degrees);
