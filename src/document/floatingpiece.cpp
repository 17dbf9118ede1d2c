/*
 * Stores a picture, its position and the covered selection; a null picture means nothing floats.
 */
#include "floatingpiece.h"

#include <utility>

void FloatingPiece::start(const QImage& image, const QPoint& topLeft, const QBitmap& coveredSelection)
{
    piece = image;
    position = topLeft;
    covered = coveredSelection;
}

QBitmap FloatingPiece::end()
{
    piece = QImage();
    return std::exchange(covered, QBitmap());
}
