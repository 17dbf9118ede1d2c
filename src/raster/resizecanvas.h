#pragma once

#include <QImage>
#include <QSize>
#include <Qt>

// `image` on a canvas of `size`: placed by `anchor` (one horizontal and one
// vertical flag of Qt::Alignment; a missing one means centred on that axis),
// pixels outside the new canvas cut off, new area transparent. A centred
// picture is offset by half the difference rounded toward zero, so that
// growing by n and shrinking by n again gives back the same pixels. Same
// format (whole bytes per pixel); null when `size` is empty or the memory
// cannot be had.
QImage resize_canvas(const QImage& image, const QSize& size, Qt::Alignment anchor);
