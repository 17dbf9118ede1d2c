#pragma once

#include "selectiontool.h"

#include <QPointF>
#include <QRectF>

// Selects a rectangle: a left drag from `start` to the last move position,
// combined with the selection by the modifiers held at the press.
class MarqueeTool : public SelectionTool
{
public:
    MarqueeTool();
    ~MarqueeTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPainter* painter) override;

private:
    // The dragged rectangle in image coordinates; `start` and `end` are
    // opposite corners, so width and height may be negative.
    QRectF dragRect() const;

    QPointF start;
    QPointF end;
    bool dragging;
    int subtract;
};
