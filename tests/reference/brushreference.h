#pragma once

// The straightforward way to build a brush stamp, kept as the reference that
// create_brush is checked against (tests) and compared with (benchmarks).

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>

// A fill of the whole shape image through a clip region made of the shape's
// set pixels, then the smooth scale to 2·size square.
inline QImage clipped_fill_brush(const QBitmap& shape, const QColor& colour, int size)
{
    QImage filled(shape.size(), QImage::Format_ARGB32_Premultiplied);
    filled.fill(0);
    QPainter painter(&filled);
    painter.setClipRegion(QRegion(shape), Qt::ReplaceClip);
    painter.fillRect(filled.rect(), colour);
    painter.end();
    return filled.scaled(2 * size, 2 * size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
