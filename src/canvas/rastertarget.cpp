/*
 * Answers in stages: a null image when device, format or transform rules out direct access, an
 * image with empty `writable` when only writing is ruled out.
 */
#include "rastertarget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

RasterTarget raster_target(const QPainter& painter)
{
    RasterTarget target;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return target;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return target;
    const QTransform t = painter.deviceTransform();
    // A shift of 2.5 fails the floor test, since painter pixels would straddle image pixels.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return target;
    target.image = image;
    target.offset = QPoint(int(t.dx()), int(t.dy()));
    const QRegion clip = engine->systemClip();
    // Writing a shared image's pixels would change its other copies too.
    if (!image->isDetached() || clip.rectCount() > 1)
        return target;
    // An empty system clip counts as no restriction.
    const QRect allowed = clip.isEmpty() ? image->rect() : clip.boundingRect() & image->rect();
    // At offset 10, image column 10 becomes painter column 0.
    target.writable = allowed.translated(-target.offset);
    return target;
}
