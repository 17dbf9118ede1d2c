#include "scrolledcanvas.h"

#include "canvas.h"

#include <QScrollBar>

#include <algorithm>

namespace {

// Widget pixels a click on a bar's arrow moves the view: one line of wheel scrolling.
constexpr int lineStep = 20;

} // namespace

ScrolledCanvas::ScrolledCanvas(Canvas* canvas, QWidget* parent)
    : QWidget(parent)
    , view(canvas)
    , horizontal(new QScrollBar(Qt::Horizontal, this))
    , vertical(new QScrollBar(Qt::Vertical, this))
    , corner(new QWidget(this))
{
    view->setParent(this);
    view->lower();
    corner->setAutoFillBackground(true);
    corner->hide();
    for (QScrollBar* bar : {horizontal, vertical}) {
        bar->hide();
        bar->setSingleStep(lineStep);
        // The keys belong to the canvas, through the window.
        bar->setFocusPolicy(Qt::NoFocus);
        const Qt::Orientation axis = bar->orientation();
        connect(bar, &QScrollBar::valueChanged, this, [this, axis](int value) { scrolled(axis, value); });
        // A range held still during a drag is brought up to date at its end.
        connect(bar, &QScrollBar::sliderReleased, this, &ScrolledCanvas::followView);
    }
    connect(view, &Canvas::viewRectChanged, this, &ScrolledCanvas::followView);
}

QScrollBar* ScrolledCanvas::scrollBar(Qt::Orientation axis) const
{
    return axis == Qt::Horizontal ? horizontal : vertical;
}

void ScrolledCanvas::resizeEvent(QResizeEvent*)
{
    view->setGeometry(rect());
    placeBars();
}

void ScrolledCanvas::followView()
{
    following = true;
    // Which bars show: each one shown covers the far edge of the other axis,
    // which can only make that one needed too, so two rounds settle it.
    const int across = vertical->sizeHint().width();
    const int down = horizontal->sizeHint().height();
    bool showHorizontal = false;
    bool showVertical = false;
    for (int round = 0; round < 2; ++round) {
        const ViewTransform::ScrollRange h = view->scrollRange(Qt::Horizontal, showVertical ? across : 0);
        const ViewTransform::ScrollRange v = view->scrollRange(Qt::Vertical, showHorizontal ? down : 0);
        showHorizontal = h.minimum < h.maximum || horizontal->isSliderDown();
        showVertical = v.minimum < v.maximum || vertical->isSliderDown();
    }
    horizontal->setVisible(showHorizontal);
    vertical->setVisible(showVertical);
    follow(horizontal, Qt::Horizontal, showVertical ? across : 0);
    follow(vertical, Qt::Vertical, showHorizontal ? down : 0);
    placeBars();
    following = false;
}

void ScrolledCanvas::follow(QScrollBar* bar, Qt::Orientation axis, int covered)
{
    const ViewTransform::ScrollRange range = view->scrollRange(axis, covered);
    int minimum = range.minimum;
    int maximum = range.maximum;
    // While the slider is dragged the range only grows, so that the slider
    // stays under the pointer as the view leaves the margin it was in.
    if (bar->isSliderDown()) {
        minimum = std::min(minimum, bar->minimum());
        maximum = std::max(maximum, bar->maximum());
    }
    bar->setRange(minimum, maximum);
    bar->setPageStep(std::max(range.page, 1));
    bar->setValue(range.value);
}

void ScrolledCanvas::placeBars()
{
    const int across = vertical->isHidden() ? 0 : vertical->sizeHint().width();
    const int down = horizontal->isHidden() ? 0 : horizontal->sizeHint().height();
    horizontal->setGeometry(0, height() - down, width() - across, down);
    vertical->setGeometry(width() - across, 0, across, height() - down);
    corner->setGeometry(width() - across, height() - down, across, down);
    corner->setVisible(across > 0 && down > 0);
}

void ScrolledCanvas::scrolled(Qt::Orientation axis, int value)
{
    if (!following)
        view->scrollTo(axis, value);
}
