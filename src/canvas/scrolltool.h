#pragma once

#include "tool.h"

// Pans the canvas view by dragging with the left button. Each canvas owns one
// and lays it over the current tool while the space bar is held.
class ScrollTool : public Tool
{
public:
    ScrollTool();
    ~ScrollTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;

private:
    QPoint lastPos;        // widget position at the previous drag step
    bool dragging = false; // between a left press and its release, closed hand shown
};
