/*
 * Clips the piece to the pixels in view, then subtracts its top-left corner to get piece
 * coordinates.
 */
#include "drawfloatingpiece.h"

#include "floatingpiece.h"

#include <QPainter>

void draw_floating_piece(QPainter& painter, const FloatingPiece& piece, const QRect& source)
{
    const QRect shown = piece.rect() & source;
    if (piece.isFloating() && !shown.isEmpty())
        painter.drawImage(QRectF(shown), piece.image(), QRectF(shown.translated(-piece.topLeft())));
}
