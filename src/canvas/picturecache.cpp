#include "picturecache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// The format of the raster image `painter` paints on, when a frame of that
// format can stand in for painting on it: 32-bit, opaque-capable, mapped
// from widget pixels by whole-pixel translation only. Format_Invalid otherwise.
QImage::Format cacheable_format(const QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return QImage::Format_Invalid;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
        return QImage::Format_Invalid;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return QImage::Format_Invalid;
    return format;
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
