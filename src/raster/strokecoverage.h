#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

// How much of each pixel of a picture a stroke has covered so far (0 to 1,
// in 8 bits), so that where the stroke passes again it adds only what it
// covers more: a stroke at an opacity changes a pixel as one pass over it
// would, however often it crosses itself. GUI thread; one per tool.
class StrokeCoverage
{
public:
    // Starts a stroke over a picture of `size`: nothing covered. False
    // without the memory (one byte a pixel).
    bool start(const QSize& size);
    // Lets the memory go at the end of a stroke.
    void finish();

    // `layer` (Format_ARGB32_Premultiplied, its top-left pixel at `topLeft`
    // in the picture) holds in its alpha a new piece of the stroke's
    // coverage. Records it, and rewrites each pixel to `colour`
    // (premultiplied) times s, where s is what painting `colour` at
    // `opacity` (0..1) source-over needs to take the pixel from its coverage
    // so far, c, to the new one, c' = max(c, alpha): s = opacity (c' - c) /
    // (1 - opacity c). The same s as a DestinationOut alpha erases the same
    // way. Pixels outside the picture become transparent.
    void claim(QImage& layer, const QPoint& topLeft, double opacity, QRgb colour);

private:
    QImage covered;
};
