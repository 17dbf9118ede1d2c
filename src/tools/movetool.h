#pragma once

#include "tool.h"

#include <QPoint>

// Drags the canvas's floating piece with the left button; Enter fixes the
// piece into the picture, Escape drops it. With no piece floating it does
// nothing: only the canvas's own keys (zoom, arrows, space-bar scrolling)
// have an effect then.
class MoveTool : public Tool
{
public:
    MoveTool();
    ~MoveTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;

private:
    // A drag moves the piece by the pointer's travel since the press, in
    // image pixels rounded halves up: wherever the press was, the piece
    // follows.
    bool dragging = false;
    QPointF pressPos;
    QPoint pieceStart;
};
