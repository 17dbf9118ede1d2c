#pragma once

#include <QBitmap>
#include <QImage>
#include <QPoint>
#include <QRect>

// A pasted picture that floats over the canvas image at a whole-pixel
// position until it is fixed into the image or dropped. It keeps the
// selection it covers up, so that dropping the piece can bring it back. Pure
// data: the canvas moves it and fixes it, through select_floating_piece(),
// paint_floating_piece() and draw_floating_piece() beside it.
class FloatingPiece
{
public:
    bool isFloating() const { return !piece.isNull(); }
    // Starts floating `image` with its top-left corner at `topLeft` (image
    // pixels, not limited to the image), keeping `coveredSelection`.
    void start(const QImage& image, const QPoint& topLeft, const QBitmap& coveredSelection);
    void moveTo(const QPoint& topLeft) { position = topLeft; }
    // Ends floating; returns the selection the piece covered up.
    QBitmap end();

    const QImage& image() const { return piece; }
    QPoint topLeft() const { return position; }
    // Where it lies, in image pixels.
    QRect rect() const { return QRect(position, piece.size()); }

private:
    QImage piece;
    QPoint position;
    QBitmap covered;
};
