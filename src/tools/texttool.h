#pragma once

#include "tool.h"

#include <QFont>

class QColor;

// Stamps the word "Morl" in the drawing colour (the second colour for a
// right click), its baseline starting at the
// clicked image point and clipped to the selection; shows an inverted preview
// of the word at the pointer; each click is one undo step. Needs a host (for
// the colour and the status text) before it is first activated.
class TextTool : public Tool
{
public:
    TextTool();
    ~TextTool() override;

    QFont font() const { return textFont; }
    void setFont(const QFont& font);
    int opacity() const { return textOpacity; }
    void setOpacity(int percent);
    // Two points per step (negative shrinks); a step that would reach 0 points
    // or less is not taken. Repaints the canvas the tool is active on.
    void resize(int steps);

    // Writes the word with `painter` at `p` (left end of the baseline), painter
    // opacity `opacity` (0..1) and pen `colour`; the caller sets the clip.
    void draw(QPainter* painter, const QPointF& p, double opacity, const QColor& colour);
    // The image pixels the word written at `p` can change, on the active canvas.
    QRect wordRect(const QPointF& p) const;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    void paintEvent(QPainter* painter) override;
    // "Text <points> pt · <opacity> %".
    QString settingText() const override;
    // "font" and "opacity".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

private:
    QFont textFont;
    int textOpacity;
};
