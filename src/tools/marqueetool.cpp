#include "marqueetool.h"

#include "canvas.h"

#include <QPainter>

MarqueeTool::MarqueeTool()
    : SelectionTool(tr("Press Shift or Alt to add and subtract selection"))
    , dragging(false)
    , subtract(0)
{
}

MarqueeTool::~MarqueeTool() = default;

void MarqueeTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                  Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton)
        return;
    subtract = beginSelection(modifiers);
    dragging = true;
    start = imagePos;
    end = imagePos;
}

void MarqueeTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons,
                                 Qt::KeyboardModifiers)
{
    if (!dragging)
        return;
    end = imagePos;
    canvas->update();
}

// The release position is not used: the rectangle ends at the last move.
void MarqueeTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button,
                                    Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (!dragging || button != Qt::LeftButton)
        return;
    dragging = false;
    // Clipped to the mask while still fractional: a corner zoomed far out lies
    // beyond the int range the fill narrows its rectangle to.
    const QRectF area = dragRect().normalized() & QRectF(canvas->mask().rect());
    if (!area.isEmpty()) {
        QPainter painter(&canvas->mask());
        painter.fillRect(area, subtract ? Qt::color0 : Qt::color1);
    }
    canvas->updateAll();
}

void MarqueeTool::paintEvent(QPainter* painter)
{
    if (!dragging)
        return;
    setRubberBandStyle(painter);
    painter->drawRect(dragRect());
}

QRectF MarqueeTool::dragRect() const
{
    return QRectF(start, QSizeF(end.x() - start.x(), end.y() - start.y()));
}
