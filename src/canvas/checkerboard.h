#pragma once

#include <QBrush>
#include <QtGlobal>

// The light checkerboard shown under the picture's transparent and
// translucent pixels, so that holes and the picture's edge can be seen: opaque
// squares of `square` widget pixels, fixed to the widget (the square at widget
// pixel (0, 0) is the light one), so that the picture scrolls over it.
class Checkerboard
{
public:
    static constexpr int square = 8;
    static constexpr quint32 light = 0xffffffffu;
    static constexpr quint32 dark = 0xffccccccu;
    static_assert((square & (square - 1)) == 0, "pixel() picks the square by one bit");

    // The checkerboard's pixel at widget pixel (x, y); negative positions
    // continue the pattern.
    static quint32 pixel(int x, int y) { return ((x ^ y) & square) ? dark : light; }
    // A brush that paints the same pixels, with its origin at widget pixel (0, 0).
    static QBrush brush();
};
