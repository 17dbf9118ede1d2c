#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// The two kinds of gradient: along a line, or in rings around a centre.
enum class GradientShape { Linear, Radial };

// Writes a gradient into the pixels of `area` (inside `image`, which is
// Format_ARGB32_Premultiplied and detached) and leaves the others alone. Pixel
// p takes t = the projection of p - start on end - start, in units of its
// length (Linear), or |p - start| / |end - start| (Radial), clamped to 0..1,
// and the colour from + (to - from) * t, channel by channel on the
// premultiplied values, rounded. So `start` is `from` and `end` is `to`
// exactly. start == end gives `to` everywhere but at start. Positions are
// whole pixels within 2^22 of the origin, where the measures stay exact in
// 64 bits. Bands on thread_count() threads; the result does not depend on
// their number.
void paint_gradient(QImage& image, const QRect& area, GradientShape shape, const QPoint& start, const QPoint& end,
                    QRgb from, QRgb to);
