/*
 * Converts between widget pixels and image coordinates through one rectangle, `view`, and changes
 * that rectangle to centre, fit, zoom, resize or scroll. The scale is not stored: it is the
 * widget's extent divided by the view's, so a smaller view means a larger picture. Callers must
 * therefore pass the same widget size the view was last set up for.
 */
#include "viewtransform.h"

#include "roundhalfup.h"

#include <QtGlobal>

#include <cmath>

namespace {

int bounded_round(double d)
{
    // Clamped before the int conversion, which is undefined out of range; the difference of two
    // such results also fits an int.
    const double limit = 1 << 29;
    return int(qBound(-limit, round_half_up(d), limit));
}

} // namespace

QPointF ViewTransform::toImage(const QPoint& p, const QSize& widget) const
{
    const double w = widget.width();
    const double h = widget.height();
    return QPointF(w > 0 ? p.x() / w * view.width() + view.x() : view.x(),
                   h > 0 ? p.y() / h * view.height() + view.y() : view.y());
}

QPointF ViewTransform::toWidget(const QPoint& p, const QSize& widget) const
{
    const double w = widget.width();
    const double h = widget.height();
    return QPointF(view.width() != 0 ? w * (p.x() - view.x()) / view.width() : 0.0,
                   view.height() != 0 ? h * (p.y() - view.y()) / view.height() : 0.0);
}

QRect ViewTransform::window() const
{
    // The extents are rounded apart from the origin, so panning by a fraction doesn't change the
    // window's size.
    return QRect(bounded_round(view.x()), bounded_round(view.y()), bounded_round(view.width()),
                 bounded_round(view.height()));
}

QRect ViewTransform::imageArea(const QSize& image, const QSize& widget) const
{
    const QPointF topLeft = toWidget(QPoint(0, 0), widget);
    const QPointF bottomRight = toWidget(QPoint(image.width(), image.height()), widget);
    return QRect(QPoint(bounded_round(topLeft.x()), bounded_round(topLeft.y())),
                 QPoint(bounded_round(bottomRight.x()), bounded_round(bottomRight.y())));
}

void ViewTransform::reset(const QSize& image, const QSize& widget)
{
    // The integer halves keep the origin whole: an image 101 wide in a widget 200 wide starts at
    // 50 - 100 = -50.
    view = QRectF(image.width() / 2 - widget.width() / 2, image.height() / 2 - widget.height() / 2,
                  widget.width(), widget.height());
}

void ViewTransform::centre(const QSize& image, const QSize& widget)
{
    // Widget pixels per image pixel; the centre is found in widget pixels.
    const auto origin = [](double viewExtent, int imageExtent, int widgetExtent) {
        if (viewExtent == 0 || widgetExtent <= 0)
            return imageExtent / 2 - viewExtent / 2;
        const double scale = widgetExtent / viewExtent;
        // The bracket is a whole number of widget pixels, so the origin times the scale is whole.
        // Image 101, view 100, widget 200: (101 - 100) / 2 = 0.5.
        return (std::floor(imageExtent * scale / 2) - widgetExtent / 2) / scale;
    };
    view.moveTo(origin(view.width(), image.width(), widget.width()),
                origin(view.height(), image.height(), widget.height()));
}

void ViewTransform::fit(const QSize& image, const QSize& widget)
{
    if (image.isEmpty() || widget.isEmpty()) {
        reset(image, widget);
        return;
    }
    // The tighter axis decides. A 400x200 image in a 200x200 widget takes scale 0.5 and a 400x400
    // view whose y is -100, leaving equal margins above and below.
    const double scale = qMin(double(widget.width()) / image.width(), double(widget.height()) / image.height());
    const double w = widget.width() / scale;
    const double h = widget.height() / scale;
    view = QRectF((image.width() - w) / 2, (image.height() - h) / 2, w, h);
}

void ViewTransform::zoom(double f, const QSize& widget)
{
    const double cx = view.x() + view.width() * 0.5;
    const double cy = view.y() + view.height() * 0.5;
    // Dividing shrinks the view to magnify, so `f` must not be zero.
    const double nw = view.width() / f;
    const double nh = widget.width() > 0 && widget.height() > 0
        ? nw / (double(widget.width()) / widget.height())
        : view.height() / f;
    const double x = cx - 0.5 * nw;
    const double y = cy - 0.5 * nh;
    view = QRectF(x, y, (cx + 0.5 * nw) - x, (cy + 0.5 * nh) - y);
}

void ViewTransform::zoomAbout(const QPointF& pos, double f, const QSize& widget)
{
    const double fx = pos.x() / widget.width();
    const double fy = pos.y() / widget.height();
    // The image point under `pos` is found before the size changes, then put back at the same
    // fraction of the new view. View 0 to 100, fraction 0.25, `f` 2: anchor 25, new extent 50, new
    // origin 12.5.
    const QPointF anchor(view.x() + fx * view.width(), view.y() + fy * view.height());
    const double nw = view.width() / f;
    const double nh = nw * widget.height() / widget.width();
    view = QRectF(anchor.x() - fx * nw, anchor.y() - fy * nh, nw, nh);
}

void ViewTransform::resize(const QSize& before, const QSize& after)
{
    double vw = view.width();
    double vh = view.height();
    if (before.width() > 0 && after.width() > 0)
        vw *= double(after.width()) / before.width();
    if (before.height() > 0 && after.height() > 0)
        vh *= double(after.height()) / before.height();
    // setSize() leaves the top left corner alone, so the picture stays put there while the view
    // grows or shrinks at the right and bottom.
    view.setSize(QSizeF(vw, vh));
}

ViewTransform::ScrollRange ViewTransform::scrollRange(Qt::Orientation axis, const QSize& image,
                                                      const QSize& widget, int covered) const
{
    const bool across = axis == Qt::Horizontal;
    const double extent = across ? widget.width() : widget.height();
    const double viewExtent = across ? view.width() : view.height();
    const double scale = viewExtent > 0 ? extent / viewExtent : 0.0;
    ScrollRange range;
    range.page = qMax(0, int(extent) - covered);
    range.value = bounded_round((across ? view.x() : view.y()) * scale);
    const int imageEnd = bounded_round((across ? image.width() : image.height()) * scale);
    range.minimum = qMin(0, range.value);
    // Image 500, widget 200, scale 1, value 100: the range is 0 to 300. With 20 covered the page
    // is 180 and the maximum 320, so the image's end can still be scrolled clear of the bar.
    range.maximum = qMax(imageEnd - range.page, range.value);
    return range;
}

void ViewTransform::scrollTo(Qt::Orientation axis, int value, const QSize& widget)
{
    const bool across = axis == Qt::Horizontal;
    const double extent = across ? widget.width() : widget.height();
    const double viewExtent = across ? view.width() : view.height();
    if (extent <= 0 || viewExtent <= 0)
        return;
    // Undoes the scaling in scrollRange(): value 30 with a view of 100 in a widget of 200 gives
    // origin 15. Moving keeps the extent and so the scale.
    const double origin = value * viewExtent / extent;
    if (across)
        view.moveLeft(origin);
    else
        view.moveTop(origin);
}
