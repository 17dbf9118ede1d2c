#pragma once

#include <QPoint>
#include <QRect>

class QImage;
class QPainter;

// The raster image a painter paints on, when its pixels can stand in for
// painting: a 32-bit image (premultiplied ARGB or RGB32), mapped from the
// painter's coordinates, as its transforms and window now stand, by a
// whole-pixel translation only. `image` is null for
// anything else (a high-DPI backing store, a printer, a pixmap).
struct RasterTarget
{
    QImage* image = nullptr;
    // Where the painter's pixel (0, 0) lies in the image.
    QPoint offset;
    // The painter's pixels that may be written straight into the image: the
    // image's, within the system clip; empty when that clip is more than one
    // rectangle, or the image is shared.
    QRect writable;
};

RasterTarget raster_target(const QPainter& painter);
