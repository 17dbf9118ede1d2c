#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// The picture part of a repaint without a preview, written straight into
// the widget's pixels in one pass: every pixel is either the grey of the
// margins or the image pixel shown there, composed over the checkerboard
// (opaque pixels are copied as they are). Which image pixel a widget pixel
// shows (nearest neighbour) is read off Qt's own window-mapped drawImage() of
// a numbered picture, so the widget shows the pixels of a grey fill, the
// checkerboard over shownArea(), then drawImage(QRectF(source), image,
// QRectF(source)) through the window, with antialiasing on, but each pixel is
// written once and nothing under it is read.
// The rows are written in bands on run_in_bands()' threads; every thread
// count gives the same pixels.
class ViewSampler
{
public:
    // Draws `image`'s pixels `source` (inside the image, at least two of
    // them) through `window` onto a widget of `widget` pixels, of which only
    // those in `area` (inside the widget) are written, into `target`
    // (32-bit, widget pixel (0, 0) at `offset`, `area` inside it; every
    // pixel written is opaque). False, and nothing drawn, when the mapping
    // cannot be had (no memory for it, or a view Qt maps otherwise).
    bool draw(QImage& target, const QPoint& offset, const QRect& area, const QSize& widget, const QImage& image,
              const QRect& window, const QRect& source);

    // The widget pixels that show an image pixel for those arguments, the
    // rectangle draw() composes over the checkerboard; null when the mapping
    // cannot be had.
    QRect shownArea(const QSize& widget, const QSize& imageSize, const QRect& window, const QRect& source);

private:
    bool map(const QSize& widget, const QSize& imageSize, const QRect& window, const QRect& source);

    QSize mappedWidget;
    QSize mappedImage;
    QRect mappedWindow;
    QRect mappedSource;
    bool mapped = false;
    // Per widget column, the image column shown there; per widget row, the
    // image row, or -1 for a grey row. The shown columns are
    // [firstColumn, endColumn), the shown rows [firstRow, endRow); the others
    // are grey.
    QList<int> columns;
    QList<int> rows;
    int firstColumn = 0;
    int endColumn = 0;
    int firstRow = 0;
    int endRow = 0;
};
