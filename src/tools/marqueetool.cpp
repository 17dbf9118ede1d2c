#include "marqueetool.h"

#include "canvas.h"

#include <QPainter>

MarqueeTool::MarqueeTool()
    : SelectionTool(tr("Press Shift or Alt to add and subtract selection"))
{
}

MarqueeTool::~MarqueeTool() = default;

void MarqueeTool::dragFinished()
{
    Document* document = canvas->document();
    // Clipped to the mask while still fractional: a corner zoomed far out lies
    // beyond the int range the fill narrows its rectangle to.
    const QRectF area = dragRect().normalized() & QRectF(document->mask().rect());
    if (area.isEmpty())
        return;
    const Qt::GlobalColor colour = subtracting() ? Qt::color0 : Qt::color1;
    document->paintSelection([&](QPainter& painter) { painter.fillRect(area, colour); });
}

void MarqueeTool::paintDrag(QPainter* painter)
{
    setRubberBandStyle(painter);
    painter->drawRect(dragRect());
}

QRectF MarqueeTool::dragRect() const
{
    return QRectF(dragStart(), QSizeF(dragEnd().x() - dragStart().x(), dragEnd().y() - dragStart().y()));
}
