#include "dragtool.h"

#include "canvas.h"

DragTool::DragTool() = default;

DragTool::~DragTool() = default;

void DragTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                               Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton)
        return;
    dragging = true;
    start = imagePos;
    end = imagePos;
    dragStarted(modifiers);
}

void DragTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (!dragging)
        return;
    end = imagePos;
    dragMoved();
    canvas->update();
}

void DragTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button, Qt::MouseButtons,
                                 Qt::KeyboardModifiers)
{
    if (!dragging || button != Qt::LeftButton)
        return;
    dragging = false;
    dragFinished();
    // The preview is gone.
    canvas->update();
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
