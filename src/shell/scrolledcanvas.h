#pragma once

#include <QWidget>

class Canvas;
class QScrollBar;

// The central widget of a window with a document: the canvas, filling it,
// with a scroll bar along its bottom and its right edge, each shown while the
// picture reaches past what is seen along its axis (or the view has wandered
// off the picture). The bars lie over the canvas's edges, so showing or
// hiding one never resizes the canvas or moves its view; the range of a bar
// lets the picture's far edge come out from under the other one. The bars
// follow every change of the view and of the picture's size, and moving them
// pans the canvas. Owns the canvas, as its child.
class ScrolledCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ScrolledCanvas(Canvas* canvas, QWidget* parent = nullptr);

    Canvas* canvas() const { return view; }
    QScrollBar* scrollBar(Qt::Orientation axis) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The bars' ranges, pages, values and places from the view.
    void followView();
    void follow(QScrollBar* bar, Qt::Orientation axis, int covered);
    void placeBars();
    void scrolled(Qt::Orientation axis, int value);

    Canvas* view;
    QScrollBar* horizontal;
    QScrollBar* vertical;
    // Fills the square where the two bars meet.
    QWidget* corner;
    // Set while the bars are being set from the view, so that doing so does
    // not pan.
    bool following = false;
};
