#pragma once

#include "shapetool.h"

// Draws rectangles (squares with Shift); see ShapeTool.
class RectangleTool : public ShapeTool
{
public:
    RectangleTool();
    ~RectangleTool() override;

protected:
    QPainterPath shape(const QRectF& rect) const override;
};
