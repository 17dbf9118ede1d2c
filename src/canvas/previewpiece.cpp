/*
 * Holds one picture and its rectangle; a null picture is what marks the preview as hidden, so
 * passing one to show() hides it too.
 */
#include "previewpiece.h"

#include <QPainter>
#include <QRegion>

void PreviewPiece::show(const QImage& image, const QRect& imageRect)
{
    piece = image;
    area = imageRect;
}

bool PreviewPiece::hide()
{
    if (piece.isNull())
        return false;
    piece = QImage();
    area = QRect();
    return true;
}

void PreviewPiece::drawOver(QPainter& painter, const QImage& picture, const QRect& source) const
{
    if (!source.isEmpty()) {
        // The picture is drawn only where the preview does not cover it.
        if (!piece.isNull())
            painter.setClipRegion(QRegion(source).subtracted(area));
        painter.drawImage(QRectF(source), picture, QRectF(source));
        // The clip has to go before the preview is drawn, because it shuts out the preview's own
        // area.
        painter.setClipping(false);
    }
    if (!piece.isNull())
        painter.drawImage(QRectF(area), piece);
}
