#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// The view of a canvas: the rectangle of image space (fractional image
// pixels) stretched over the whole widget. Pure geometry: the widget's size
// is passed in, so the rules hold, and can be tested, without a widget.
//
// Along an axis where the widget or the view has no extent, conversions
// collapse to the view's origin (or the widget's) instead of dividing by zero.
class ViewTransform
{
public:
    // A scroll bar along one axis, in widget pixels counted from the image's
    // origin: the range covers the image and the seen part of the view both
    // (the view may lie anywhere), so the bar can scroll wherever the picture
    // reaches past what is seen and wherever the view has wandered off it;
    // `value` is the view's first pixel, `page` the extent seen.
    // minimum == maximum when the whole picture is seen. Bounded like window().
    struct ScrollRange
    {
        int minimum = 0;
        int maximum = 0;
        int value = 0;
        int page = 0;
    };

    QRectF rect() const { return view; }
    void setRect(const QRectF& r) { view = r; }

    QPointF toImage(const QPoint& widgetPos, const QSize& widget) const;
    QPointF toWidget(const QPoint& imagePos, const QSize& widget) const;
    // The rectangle rounded to whole image pixels (halves up, bounded by
    // +-2^29 so that a view zoomed out without limit still fits an int): the
    // painter's window.
    QRect window() const;
    // Where an image of `image` pixels lies in the widget, rounded likewise.
    QRect imageArea(const QSize& image, const QSize& widget) const;

    // 1:1, the image centred in the widget.
    void reset(const QSize& image, const QSize& widget);
    // The image centred in the widget at the view's own scale (along each
    // axis), its origin at a whole widget pixel: reset() at 1:1.
    void centre(const QSize& image, const QSize& widget);
    // The whole image centred at the largest uniform scale at which it fits
    // the widget (magnifying a small image); reset() when either has no area.
    void fit(const QSize& image, const QSize& widget);
    // Magnified by `f` about the view's centre; the height follows the
    // widget's aspect ratio (a widget without area keeps the view's own).
    void zoom(double f, const QSize& widget);
    // Magnified by `f` about the widget point `pos`, which keeps showing the
    // same image point. `widget` must have an area.
    void zoomAbout(const QPointF& pos, double f, const QSize& widget);
    // The widget went from `before` to `after`: the scale is kept along every
    // axis that has an extent on both sides (the first resize has none before).
    void resize(const QSize& before, const QSize& after);

    // The scroll bar of `axis` for an image of `image` pixels in a widget of
    // `widget` pixels, which must have an area, of which the last `covered`
    // along the axis are not seen (they lie under another bar).
    ScrollRange scrollRange(Qt::Orientation axis, const QSize& image, const QSize& widget, int covered = 0) const;
    // Moves the view along `axis` so that its scroll bar's value becomes `value`.
    void scrollTo(Qt::Orientation axis, int value, const QSize& widget);

private:
    QRectF view;
};
