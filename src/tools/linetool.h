#pragma once

#include "figuretool.h"

// Draws a straight line from the pixel where the drag starts to the one where
// it ends, centre to centre, `width` pixels wide, with round or flat caps,
// antialiased or hard (a hard line covers exactly the pixels whose centres
// lie inside its outline). Shift turns it to the nearest 15° step. "[" and
// "]" change the width by one.
class LineTool : public FigureTool
{
public:
    LineTool();
    ~LineTool() override;

    int width() const { return lineWidth; }
    // Clamped to 1..100.
    void setWidth(int width);
    bool isAntialiased() const { return antialiased; }
    void setAntialiased(bool value);
    bool hasRoundCaps() const { return roundCaps; }
    void setRoundCaps(bool value);

    // The outline of the line from pixel `a` to pixel `b` (painter
    // coordinates): the segment between their centres widened by the width,
    // with round caps, or with flat ones half a pixel beyond the centres; a
    // dot or a square for a = b.
    QPainterPath outline(const QPoint& a, const QPoint& b) const;

    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    // "Line <width> px".
    QString settingText() const override;
    // "width", "antialias" and "caps" (round, flat).
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    QRect figureRect() const override;
    QPainterPath figureArea() const override;
    void drawFigure(QPainter& painter) const override;

private:
    // The drag's end pixel, snapped while Shift is held.
    QPoint lineEnd() const;

    int lineWidth = 1;
    bool antialiased = false;
    bool roundCaps = true;
};
