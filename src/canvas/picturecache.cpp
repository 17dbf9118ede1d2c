#include "picturecache.h"

#include "rastertarget.h"

#include <QPainter>

namespace {

// The format of the raster image `painter` paints on, when a frame of that
// format can stand in for painting on it; Format_Invalid otherwise.
QImage::Format cacheable_format(const QPainter& painter)
{
    const RasterTarget target = raster_target(painter);
    return target.image ? target.image->format() : QImage::Format_Invalid;
}

} // namespace

void PictureCache::draw(QPainter& painter, const Key& key, const std::function<void(QPainter&)>& paint)
{
    const QImage::Format format = cacheable_format(painter);
    if (format == QImage::Format_Invalid || key.widgetSize.isEmpty()) {
        paint(painter);
        return;
    }
    const bool shownBefore = hasLast && lastKey == key;
    lastKey = key;
    hasLast = true;
    // The frame's pixels are always opaque (grey under everything, the rest
    // composed over it), so it is kept as RGB32, which the painter copies
    // without blending, and painted as the device's own format.
    const bool current = frameValid && frameKey == key && frameFormat == format;
    if (!current) {
        if (!shownBefore) {
            paint(painter);
            return;
        }
        frameValid = false;
        if (frame.size() != key.widgetSize)
            frame = QImage(key.widgetSize, format);
        else if (frame.format() != format)
            frame.reinterpretAsFormat(format);
        if (frame.isNull()) { // no memory for it: as without a cache
            paint(painter);
            return;
        }
        QPainter framePainter(&frame);
        framePainter.setRenderHint(QPainter::Antialiasing);
        paint(framePainter);
        framePainter.end();
        if (format != QImage::Format_RGB32)
            frame.reinterpretAsFormat(QImage::Format_RGB32);
        frameKey = key;
        frameFormat = format;
        frameValid = true;
    }
    painter.drawImage(QPoint(0, 0), frame);
}

void PictureCache::clear()
{
    frame = QImage();
    frameValid = false;
    hasLast = false;
}
