#pragma once

#include "selectiontool.h"

#include <QRectF>

// Selects a rectangle: a left drag from the press to the last move position,
// combined with the selection by the modifiers held at the press.
class MarqueeTool : public SelectionTool
{
public:
    MarqueeTool();
    ~MarqueeTool() override;

    QRect shapeBounds() const override;

protected:
    void dragFinished() override;
    void paintDrag(QPainter* painter) override;

private:
    // The dragged rectangle in image coordinates; its corners are the drag's
    // ends, so width and height may be negative.
    QRectF dragRect() const;
};
