#include "scrolltool.h"

#include "canvas.h"

ScrollTool::ScrollTool() = default;

ScrollTool::~ScrollTool() = default;

void ScrollTool::mousePressEvent(const QPoint& widgetPos, const QPointF&, Qt::MouseButton button,
                                 Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton)
        return;
    canvas->pushCursor(Qt::ClosedHandCursor);
    dragging = true;
    lastPos = widgetPos;
}

void ScrollTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button,
                                   Qt::MouseButtons, Qt::KeyboardModifiers)
{
    // A drag that began before activation pushed no closed hand to pop.
    if (button != Qt::LeftButton || !dragging)
        return;
    canvas->popCursor();
    dragging = false;
}

// Works on widget positions with the view as it was before the step, so the
// image point under the pointer at the previous step is under it again.
void ScrollTool::mouseMoveEvent(const QPoint& widgetPos, const QPointF&, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers)
{
    if (!(buttons & Qt::LeftButton))
        return;
    const QPointF before = canvas->widgetToImage(lastPos);
    const QPointF now = canvas->widgetToImage(widgetPos);
    canvas->translate(before - now);
    canvas->update();
    lastPos = widgetPos;
}

void ScrollTool::activeEvent(bool active)
{
    if (active) {
        canvas->pushCursor(Qt::OpenHandCursor);
        // A drag already under way continues from where the pointer is now.
        lastPos = canvas->lastMousePos();
        return;
    }
    // Released in the middle of a drag: the closed hand goes with the open one.
    if (dragging) {
        canvas->popCursor();
        dragging = false;
    }
    canvas->popCursor();
}
