#pragma once

#include <QImage>

// `image` (Format_ARGB32_Premultiplied) composed source-over onto opaque
// white, as an opaque Format_RGB32 image with its metadata: what a format
// without an alpha channel is to be given, so that transparent pixels become
// white instead of the black their colour bytes hold. When every pixel is
// opaque it returns `image` itself and leaves `*composed` false; otherwise
// sets it. A null result when the memory for it cannot be had.
QImage composite_onto_white(const QImage& image, bool* composed);
