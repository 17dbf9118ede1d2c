#include "lassotool.h"

#include "canvas.h"

#include <QPainter>

LassoTool::LassoTool()
    : SelectionTool(tr("Press Shift or Alt to add and subtract selection"))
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

// Fewer than three points enclose nothing and select nothing.
void LassoTool::dragFinished()
{
    if (points.size() >= 3) {
        const QBrush brush(subtracting() ? Qt::color0 : Qt::color1);
        canvas->document()->paintSelection([&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            painter.drawPolygon(points.constData(), int(points.size()), Qt::WindingFill);
        });
    }
    points.clear();
}

void LassoTool::paintDrag(QPainter* painter)
{
    if (points.size() < 2)
        return;
    setRubberBandStyle(painter);
    painter->drawPolyline(points.constData(), int(points.size()));
}
