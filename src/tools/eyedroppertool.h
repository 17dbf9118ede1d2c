#pragma once

#include "tool.h"

// A left click makes the clicked image pixel's colour, un-premultiplied and
// made opaque, the drawing colour; a right click makes it the second colour.
// Shows a cross pointer while active.
class EyeDropperTool : public Tool
{
public:
    EyeDropperTool();
    ~EyeDropperTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
};
