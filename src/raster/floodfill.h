#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// The colour distance of two stored 32-bit pixels: |dR| + |dG| + |dB| over
// bits 16-23, 8-15 and 0-7; alpha is ignored. Between 0 and 765. Inline: the
// region fill calls it once per pixel.
inline int pixel_diff(unsigned int a, unsigned int b)
{
    const int dr = int((a >> 16) & 0xff) - int((b >> 16) & 0xff);
    const int dg = int((a >> 8) & 0xff) - int((b >> 8) & 0xff);
    const int db = int(a & 0xff) - int(b & 0xff);
    return (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
}

// Marks in `region` the pixels of `image` (32-bit) that are reached from
// `seed` (inside the image) through 8-connected pixels whose pixel_diff to the
// seed's colour is at most `tolerance`. `region` is Format_MonoLSB of the
// image's size with every bit clear on entry; bit 1 marks a region pixel.
// Returns the region's bounding rectangle (empty when tolerance < 0).
// Throws std::bad_alloc when its work list cannot grow.
QRect flood_fill(const QImage& image, const QPoint& seed, int tolerance, QImage& region);
