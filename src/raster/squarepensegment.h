#pragma once

#include <QImage>
#include <QPoint>

// The pixels a hard square pen of `edge` pixels covers when drawn from pixel
// `from` to pixel `to`: an edge x edge square, its top-left (edge - 1) / 2
// pixels above and left of its pixel, at every pixel of the one-pixel line
// between the two (one pixel per step of the longer axis, rounded). As a
// Format_ARGB32_Premultiplied image of `colour` (premultiplied) on
// transparent, with its top-left pixel at *topLeft; null without memory.
QImage square_pen_segment(const QPoint& from, const QPoint& to, int edge, QRgb colour, QPoint* topLeft);
