#pragma once

#include <QBitmap>
#include <QImage>
#include <QRect>

// The selected part of `image` (Format_ARGB32_Premultiplied): the bounding
// rectangle of the selected pixels of `mask` (of the image's size, read as
// MaskBits reads it), with the unselected pixels inside it made transparent.
// An empty or null mask selects the whole image, which comes back unchanged.
// `bounds`, when given, receives the rectangle in image pixels. Null when the
// result's memory cannot be had.
QImage crop_to_selection(const QImage& image, const QBitmap& mask, QRect* bounds = nullptr);
