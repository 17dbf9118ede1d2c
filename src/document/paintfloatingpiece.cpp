/*
 * Blends the piece's pixels into the image with QPainter's default source-over mode, clipped at
 * the image's edges.
 */
#include "paintfloatingpiece.h"

#include "floatingpiece.h"

#include <QImage>
#include <QPainter>

void paint_floating_piece(QImage& image, const FloatingPiece& piece)
{
    QPainter painter(&image);
    painter.drawImage(piece.topLeft(), piece.image());
}
