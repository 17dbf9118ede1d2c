#pragma once

#include <QImage>

// The exact pixel moves of the Image menu: quarter turns and mirrors.
enum class Reorientation {
    RotateClockwise,
    RotateCounterClockwise,
    Rotate180,
    FlipHorizontal, // left and right swapped
    FlipVertical,   // top and bottom swapped
};

// `image` turned or mirrored: every pixel moved, none resampled. The result
// has the same format, colour table, resolution and text; a quarter turn
// swaps the width and the height. Works on 32-bit, 8-bit and 1-bit images
// (the last for selection masks); null for other depths, for a null image, or
// when the result's memory cannot be had.
QImage reorient_image(const QImage& image, Reorientation how);
// The pixels alone: `image` turned or mirrored into `result`, which the caller
// made of the turned size and the image's format. False for a depth other
// than 32, 8 or 1 bit.
bool reorient_image(const QImage& image, Reorientation how, QImage& result);
