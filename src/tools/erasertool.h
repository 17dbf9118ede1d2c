#pragma once

#include "strokecoverage.h"
#include "stroketool.h"

#include <QPointF>

// Makes the pixels under a round pen transparent, a stroke at a time: at
// every move the pen's whole path from the previous position, with a hard or
// a soft edge, at the tool's opacity (100 % leaves alpha 0); a stroke erases
// each pixel as one pass would, however often it crosses it. The size is the
// pen's radius, in the brush's steps with "[" and "]"; digits set the
// opacity. Shows the pen's outline at the pointer.
class EraserTool : public StrokeTool
{
public:
    EraserTool();
    ~EraserTool() override;

    int size() const { return penSize; }
    // Clamped to 1..256; repaints the active canvas.
    void setSize(int size);
    int opacity() const { return penOpacity; }
    void setOpacity(int percent);
    bool isSoft() const { return soft; }
    void setSoft(bool value);

    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    void paintEvent(QPainter* painter) override;
    // "Eraser <diameter> px · <opacity> %".
    QString settingText() const override;
    // "size" (shown as the diameter), "soft" and "opacity".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    QRect dabRect(const QPointF& p) const override;
    void drawDab(QPainter& painter, const QPointF& p) override;
    bool prepareStroke() override;

private:
    int penSize = 15;
    int penOpacity = 100;
    bool soft = false;
    // The previous dab's position, where the next one's path starts.
    QPointF last;
    bool continuing = false;
    StrokeCoverage coverage;
};
