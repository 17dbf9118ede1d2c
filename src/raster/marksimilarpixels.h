#pragma once

#include <QImage>
#include <QRect>

// Marks in `region` every pixel of `image` (32-bit) whose pixel_diff to
// `colour` (a stored pixel) is at most `tolerance`, connected or not: the
// colour rule of flood_fill() over the whole picture. `region` is
// Format_MonoLSB of the image's size with every bit clear on entry; bit 1
// marks a pixel. Returns the marked pixels' bounding rectangle (empty for
// none). Bands on thread_count() threads, each writing whole bytes of its
// own rows.
QRect mark_similar_pixels(const QImage& image, unsigned int colour, int tolerance, QImage& region);
