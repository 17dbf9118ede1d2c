/*
 * Collects the positions of a drag as a polygon and combines its area with the selection on
 * release. The list grows with each move and serves the bounds, the preview and the final shape;
 * it is emptied once the drag is finished.
 */
#include "lassotool.h"

#include "canvas.h"

#include <QPainter>
#include <QPolygonF>

LassoTool::LassoTool()
    : SelectionTool(tr("Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects"))
{
    points.reserve(10000);
}

LassoTool::~LassoTool() = default;

void LassoTool::dragStarted(Qt::KeyboardModifiers modifiers)
{
    SelectionTool::dragStarted(modifiers);
    points.append(dragStart());
}

void LassoTool::dragMoved()
{
    points.append(dragEnd());
}

// Fewer than three points enclose nothing: they select nothing, and an
// intersection with them empties the selection.
void LassoTool::dragFinished()
{
    if (points.size() >= 3 || combination() == Combination::Intersect)
        combineShape([&](QPainter& painter) {
            // drawPolygon() joins the last point to the first, so the path need not end where it
            // began.
            painter.drawPolygon(points.constData(), int(points.size()), Qt::WindingFill);
        });
    points.clear();
}

QRect LassoTool::shapeBounds() const
{
    return isDragging() && points.size() >= 3 ? pixelsCovered(QPolygonF(points).boundingRect()) : QRect();
}

void LassoTool::paintDrag(QPainter* painter)
{
    if (points.size() < 2)
        return;
    setRubberBandStyle(painter);
    // An open line is shown while dragging; the closing edge appears only in the resulting
    // selection.
    painter->drawPolyline(points.constData(), int(points.size()));
}
