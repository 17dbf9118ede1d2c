#pragma once

#include "strokecoverage.h"
#include "stroketool.h"

#include <QPoint>

// Draws hard lines of square pixels, `size` pixels wide, in the drawing colour
// (the second with the right button) at the tool's opacity, with no smoothing:
// every move draws the one-pixel-step line from the previous pixel. A stroke
// paints each pixel once, however often it crosses it. A
// Shift+press draws a straight line from where the last stroke ended. "["
// and "]" change the size by one, digits the opacity.
class PencilTool : public StrokeTool
{
public:
    PencilTool();
    ~PencilTool() override;

    int size() const { return penSize; }
    // Clamped to 1..64.
    void setSize(int size);
    int opacity() const { return penOpacity; }
    void setOpacity(int percent);

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    // "Pencil <size> px · <opacity> %".
    QString settingText() const override;
    // "size" and "opacity".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    QRect dabRect(const QPointF& p) const override;
    void drawDab(QPainter& painter, const QPointF& p) override;
    bool prepareStroke() override;

private:
    int penSize = 1;
    int penOpacity = 100;
    // Where the next segment starts; `continuing` once the stroke's first
    // pixel is drawn.
    QPoint last;
    bool hasLast = false;
    bool continuing = false;
    // Set while a press hands the stroke's start over to StrokeTool.
    bool pressed = false;
    StrokeCoverage coverage;
};
