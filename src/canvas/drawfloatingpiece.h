#pragma once

#include <QRect>

class FloatingPiece;
class QPainter;

// Shows a floating piece as fixing it (paint_floating_piece()) would paint it:
// draws it on `painter`, whose window maps image pixels onto the widget, only
// over `source`, the image pixels in view (inside the image). Nothing when
// the piece does not float.
void draw_floating_piece(QPainter& painter, const FloatingPiece& piece, const QRect& source);
