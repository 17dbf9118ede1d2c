/*
 * Gives ShapeTool its outline: the ellipse that touches the middle of each side of the given
 * rectangle.
 */
#include "ellipsetool.h"

EllipseTool::EllipseTool()
    : ShapeTool(tr("Ellipse"),
                tr("Drag to draw an ellipse; Shift makes a circle, Alt draws from the centre, Escape cancels"))
{
}

EllipseTool::~EllipseTool() = default;

QPainterPath EllipseTool::shape(const QRectF& rect) const
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}
