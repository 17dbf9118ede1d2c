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

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPainter* painter) override;

private:
    bool drawing;
    int subtract;
    // The traced path in image coordinates. Room for an ordinary stroke is
    // reserved once, so moves do not reallocate; emptying keeps the room.
    QList<QPointF> points;
};
