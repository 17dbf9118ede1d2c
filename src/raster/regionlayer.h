#pragma once

#include <QImage>
#include <QRect>

// The layer that paints `colour` (premultiplied) over the pixels marked in
// `region` (Format_MonoLSB, bit 1 marks) inside `box`: a
// Format_ARGB32_Premultiplied image of box's size, `colour` where the region's
// bit is set and transparent elsewhere, for drawing at box.topLeft(). Null
// when the memory cannot be had. Bands on thread_count() threads.
QImage region_layer(const QImage& region, const QRect& box, QRgb colour);
