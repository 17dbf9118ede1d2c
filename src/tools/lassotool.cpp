/*
 * Collects the pointer's path during a left drag and fills it into the canvas mask at the release.
 * The press starts the path and settles whether to add or subtract, moves extend it, and
 * paintEvent() draws it as an open line meanwhile. The drawing flag ties these steps together:
 * without a press first, moves and releases are ignored.
 */
#include "lassotool.h"

#include "canvas.h"

#include <QPainter>

LassoTool::LassoTool()
    : SelectionTool(tr("Press Shift or Alt to add and subtract selection"))
    , drawing(false)
    , subtract(0)
{
    points.reserve(10000);
}

LassoTool::~LassoTool() = default;

void LassoTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                Qt::MouseButtons, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton)
        return;
    subtract = beginSelection(modifiers);
    points.append(imagePos);
    drawing = true;
}

void LassoTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons,
                               Qt::KeyboardModifiers)
{
    if (!drawing)
        return;
    points.append(imagePos);
    canvas->update();
}

// The release position is not part of the path. Fewer than three points
// enclose nothing and select nothing.
void LassoTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button,
                                  Qt::MouseButtons, Qt::KeyboardModifiers)
{
    if (!drawing || button != Qt::LeftButton)
        return;
    drawing = false;
    if (points.size() >= 3) {
        QPainter painter(&canvas->mask());
        // A pen would also mark pixels along the outline, beyond the filled shape.
        painter.setPen(Qt::NoPen);
        // In the mask color1 sets pixels as selected and color0 clears them.
        painter.setBrush(QBrush(subtract ? Qt::color0 : Qt::color1));
        // With the winding rule an area circled twice in the same direction stays filled; odd-even
        // would leave a hole.
        painter.drawPolygon(points.constData(), int(points.size()), Qt::WindingFill);
    }
    points.clear();
    canvas->updateAll();
}

void LassoTool::paintEvent(QPainter* painter)
{
    if (!drawing || points.size() < 2)
        return;
    setRubberBandStyle(painter);
    painter->drawPolyline(points.constData(), int(points.size()));
}
