#pragma once

#include "figuretool.h"
#include "paintgradient.h"

// Lays a gradient over the selection (the whole picture without one) along
// the drag: linear, across lines square to the drag, or radial, in rings
// around the start; from the figure's colour at the start pixel to the other
// colour, or to transparent, at the end pixel and beyond. The colours mix
// on premultiplied values (see paint_gradient()) and the gradient is laid
// over the picture. Shift turns the drag to the nearest 15° step.
class GradientTool : public FigureTool
{
public:
    GradientTool();
    ~GradientTool() override;

    GradientShape shape() const { return gradientShape; }
    void setShape(GradientShape shape);
    bool endsTransparent() const { return toTransparent; }
    void setEndsTransparent(bool value);

    // "Gradient linear" or "Gradient radial".
    QString settingText() const override;
    // "kind" (linear, radial) and "end" (second colour, transparent).
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    QRect figureRect() const override;
    void drawFigure(QPainter& painter) const override;
    // The gradient computed for the whole edit area on every core, applied
    // as a filter's result.
    bool commitFigure(Document* document) override;

private:
    QPoint gradientEnd() const;
    QColor endColour() const;

    GradientShape gradientShape = GradientShape::Linear;
    bool toTransparent = false;
};
