/*
 * Gives ShapeTool a name, a hint and a one-rectangle path; the base class makes outline and fill
 * from it.
 */
#include "rectangletool.h"

RectangleTool::RectangleTool()
    : ShapeTool(tr("Rectangle"),
                tr("Drag to draw a rectangle; Shift makes a square, Alt draws from the centre, Escape cancels"))
{
}

RectangleTool::~RectangleTool() = default;

QPainterPath RectangleTool::shape(const QRectF& rect) const
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}
