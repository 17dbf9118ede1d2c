#pragma once

#include <QBitmap>
#include <QColor>
#include <QImage>

class MaskBits;

// A square stamp of edge 2 * size: `shape`'s set pixels filled with `colour`
// (premultiplied ARGB, hard-edged), smoothly scaled from the shape's size.
// Null for size <= 0 and for a null shape or one without set pixels.
QImage create_brush(const QBitmap& shape, const QColor& colour, int size);
// The same from the shape's bits (see MaskBits). Reads nothing but `shape`,
// so it may run on any thread, several at once on one shape.
QImage create_brush(const MaskBits& shape, const QColor& colour, int size);
