#pragma once

#include "selectiontool.h"

#include <QList>
#include <QPointF>

// Selects a free-hand shape: the polygon through the press position and every
// move position of a left drag, filled with the non-zero winding rule and
// combined with the selection by the modifiers held at the press.
class LassoTool : public SelectionTool
{
public:
    LassoTool();
    ~LassoTool() override;

    QRect shapeBounds() const override;

protected:
    void dragStarted(Qt::KeyboardModifiers modifiers) override;
    void dragMoved() override;
    void dragFinished() override;
    void paintDrag(QPainter* painter) override;

private:
    // The traced path in image coordinates. Room for an ordinary stroke is
    // reserved once, so moves do not reallocate; emptying keeps the room.
    QList<QPointF> points;
};
