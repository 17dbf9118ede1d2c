#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// A filter's preview on the canvas: a picture shown instead of the image over
// an image rectangle, stretched to it when their sizes differ. Only drawn:
// the image, the history and what is saved never see it.
class PreviewPiece
{
public:
    bool isShown() const { return !piece.isNull(); }
    // Shows `image` over `imageRect` (image pixels) from the next repaint on.
    void show(const QImage& image, const QRect& imageRect);
    // Stops showing it; false, and nothing changed, when nothing was shown.
    bool hide();

    // Null and empty while nothing is shown.
    const QImage& image() const { return piece; }
    QRect rect() const { return area; }

    // Draws `picture`'s pixels `source` (image pixels, inside the picture) on
    // `painter`, whose window maps image pixels onto the widget, with the
    // preview drawn instead over its rectangle. Leaves the painter without
    // clipping.
    void drawOver(QPainter& painter, const QImage& picture, const QRect& source) const;

private:
    QImage piece;
    QRect area;
};
