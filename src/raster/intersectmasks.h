#pragma once

#include <QBitmap>

// The pixels selected in both `a` and `b` (masks of one size, read as
// MaskBits reads them). Null when the sizes differ or the memory for the
// result cannot be had.
QBitmap intersect_masks(const QBitmap& a, const QBitmap& b);
