/*
 * Turns mouse events into one drag with a start, an end and the button that owns it, and calls the
 * subclass's hooks as it proceeds. The dragging flag gates everything: moves, releases and
 * painting do nothing while it is false.
 */
#include "dragtool.h"

#include "canvas.h"

DragTool::DragTool() = default;

DragTool::~DragTool() = default;

void DragTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton pressed,
                               Qt::MouseButtons, Qt::KeyboardModifiers held)
{
    // Another button during a drag is ignored.
    if (!(dragButtons() & pressed) || (dragging && pressed != button))
        return;
    dragging = true;
    button = pressed;
    modifiers = held;
    start = imagePos;
    // Start and end coincide until the first move, so a plain click is a drag of zero length.
    end = imagePos;
    dragStarted(held);
}

void DragTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons, Qt::KeyboardModifiers held)
{
    if (!dragging)
        return;
    end = imagePos;
    modifiers = held;
    dragMoved();
    canvas->update();
}

void DragTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton released, Qt::MouseButtons,
                                 Qt::KeyboardModifiers)
{
    if (!dragging || released != button)
        return;
    // Cleared before the hook, so isDragging() is already false in dragFinished() and the repaint
    // draws no preview.
    dragging = false;
    dragFinished();
    // The preview is gone.
    canvas->update();
}

void DragTool::cancelDrag()
{
    if (!dragging)
        return;
    dragging = false;
    if (canvas)
        canvas->update();
}

Qt::MouseButtons DragTool::dragButtons() const
{
    return Qt::LeftButton;
}

void DragTool::paintEvent(QPainter* painter)
{
    if (dragging)
        paintDrag(painter);
}

void DragTool::dragMoved()
{
}

void DragTool::dragFinished()
{
}

void DragTool::paintDrag(QPainter*)
{
}
