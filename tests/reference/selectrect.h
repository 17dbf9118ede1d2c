#pragma once

// Selecting without a tool, for the tests and the benchmarks.

#include "canvas.h"

#include <QPainter>
#include <QRect>

// Adds `rect` to the selection of `canvas` and brings the canvas's cached
// emptiness and region up to date, as the selection tools do.
inline void select_rect(Canvas* canvas, const QRect& rect)
{
    QPainter painter(&canvas->mask());
    painter.fillRect(rect, Qt::color1);
    painter.end();
    canvas->updateMaskStuff();
}
