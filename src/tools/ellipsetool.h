#pragma once

#include "shapetool.h"

// Draws ellipses (circles with Shift) inscribed in the drag's box; see ShapeTool.
class EllipseTool : public ShapeTool
{
public:
    EllipseTool();
    ~EllipseTool() override;

protected:
    QPainterPath shape(const QRectF& rect) const override;
};
