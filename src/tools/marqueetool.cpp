#include "marqueetool.h"

#include "canvas.h"

#include <QPainter>

MarqueeTool::MarqueeTool()
    : SelectionTool(tr("Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects"))
{
}

MarqueeTool::~MarqueeTool() = default;

void MarqueeTool::dragFinished()
{
    Document* document = canvas->document();
    // Clipped to the mask while still fractional: a corner zoomed far out lies
    // beyond the int range the fill narrows its rectangle to.
    const QRectF area = dragRect().normalized() & QRectF(document->mask().rect());
    // An empty rectangle meets nothing: intersecting with it empties the selection.
    if (area.isEmpty() && combination() != Combination::Intersect)
        return;
    combineShape([&](QPainter& painter) { painter.fillRect(area, painter.brush()); });
}

QRect MarqueeTool::shapeBounds() const
{
    return isDragging() ? pixelsCovered(dragRect()) : QRect();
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
