/*
 * Rewrites the whole mask as one filled rectangle, the piece's bounds cut to the picture's, or
 * leaves it cleared when they do not meet.
 */
#include "selectfloatingpiece.h"

#include "floatingpiece.h"
#include "selection.h"

#include <QPainter>

void select_floating_piece(Selection& selection, const FloatingPiece& piece, const QSize& imageSize)
{
    selection.clear();
    const QRect shown = piece.rect() & QRect(QPoint(0, 0), imageSize);
    if (!shown.isEmpty()) {
        QPainter painter(&selection.bits());
        painter.fillRect(shown, Qt::color1);
    }
}
