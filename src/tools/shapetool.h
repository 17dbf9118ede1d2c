#pragma once

#include "figuretool.h"

#include <QRectF>

// Base of the rectangle and the ellipse: a shape inscribed in the box whose
// corners are the drag's two end pixels (both inside it), drawn as an
// outline `width` pixels wide lying inside the box, filled, or outlined in
// the figure's colour and filled with the other colour. Shift makes the box
// a square, Alt puts its centre on the start pixel; either may change during
// the drag. "[" and "]" change the width by one.
class ShapeTool : public FigureTool
{
public:
    enum class Style { Outline, Filled, OutlineAndFill };

    ~ShapeTool() override;

    int width() const { return lineWidth; }
    // Clamped to 1..100.
    void setWidth(int width);
    Style style() const { return fillStyle; }
    void setStyle(Style style);
    bool isAntialiased() const { return antialiased; }
    void setAntialiased(bool value);

    // The box of the drag from pixel `a` to pixel `b` as drawn (painter
    // coordinates, whole pixels), with the rules of Shift and Alt.
    static QRectF box(const QPoint& a, const QPoint& b, Qt::KeyboardModifiers modifiers);

    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    // "<name> <width> px".
    QString settingText() const override;
    // "width", "style" (outline, filled, outline and fill) and "antialias".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    ShapeTool(const QString& name, const QString& hint);

    // The shape filling `rect` (painter coordinates).
    virtual QPainterPath shape(const QRectF& rect) const = 0;

    QRect figureRect() const override;
    QPainterPath figureArea() const override;
    void drawFigure(QPainter& painter) const override;

private:
    QRectF dragBox() const;
    // The outline's ring: the shape less the shape set in by the width.
    QPainterPath ring(const QRectF& rect) const;

    QString name;
    int lineWidth = 1;
    Style fillStyle = Style::Outline;
    bool antialiased = false;
};
