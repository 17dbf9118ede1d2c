#pragma once

// The selection as a widget shows it, made the slow way: the mask turned into
// a picture and painted through a painter, as the canvas paints its image.

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace outlinereference {

// The widget-sized selection: `mask` as a black-on-white picture in the
// canvas's image format, drawn unsmoothed with drawImage(source, picture,
// source) through a painter whose window is `window`, then read back with a
// threshold. Only `source` is drawn, as the canvas does: drawing the whole
// picture rounds the last image column or row differently at some views.
inline QBitmap painted_selection(const QBitmap& mask, const QSize& widget, const QRect& window,
                                 const QRect& source)
{
    QImage shown(widget, QImage::Format_ARGB32_Premultiplied);
    shown.fill(0xffffffff);
    const QImage picture = mask.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shown);
    painter.setWindow(window);
    if (!source.isEmpty())
        painter.drawImage(QRectF(source), picture, QRectF(source));
    painter.end();
    return QBitmap::fromImage(shown, Qt::ThresholdDither);
}

} // namespace outlinereference
