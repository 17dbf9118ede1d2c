#pragma once

#include <QImage>
#include <QSize>

// `image` smoothly scaled to exactly `size` (the aspect ratio is the
// caller's business), in Format_ARGB32_Premultiplied. Null when `size` is
// empty or the memory cannot be had.
QImage resize_image(const QImage& image, const QSize& size);
