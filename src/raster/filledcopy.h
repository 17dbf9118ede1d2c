#pragma once

#include <QImage>
#include <QRect>

// A copy of `image` (Format_ARGB32_Premultiplied) with `colour`
// (premultiplied) drawn source-over on the pixels marked in `region`
// (Format_MonoLSB of the image's size, bit 1 marks) inside `box`: byte for
// byte what drawing region_layer(region, box, colour) over the image with a
// painter gives, made in one pass over the picture, for a result that takes
// the image's place. On a MemoryPool buffer; null when the memory cannot be
// had. Bands on thread_count() threads.
QImage filled_copy(const QImage& image, const QImage& region, const QRect& box, QRgb colour);
