#pragma once

#include <QImage>
#include <QPointF>

// The coverage of a round pen of `diameter` pixels drawn from `from` to `to`
// (pixel centres at whole coordinates): every pixel whose centre lies within
// diameter / 2 of the segment. Hard: fully covered inside, not at all
// outside. Soft: fully covered up to half the radius from the segment,
// fading smoothly to nothing at the radius. As a Format_ARGB32_Premultiplied
// image whose alpha is the coverage (black), its top-left pixel at *topLeft;
// null without memory.
QImage round_pen_segment(const QPointF& from, const QPointF& to, double diameter, bool soft, QPoint* topLeft);
