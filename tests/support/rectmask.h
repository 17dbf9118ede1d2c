#pragma once

// A selection mask for the tests that write a document directly.

#include <QBitmap>
#include <QPainter>
#include <QRect>
#include <QSize>

// A mask of `size` with `selected` selected (color1) and the rest not.
inline QBitmap rect_mask(const QSize& size, const QRect& selected)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.fillRect(selected, Qt::color1);
    return mask;
}
