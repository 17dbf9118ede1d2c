#pragma once

#include "tool.h"

#include <QPointF>

// Base of the tools that act on a drag of the left button (or of another of
// dragButtons()): the drag starts at the press, follows every move, and is
// committed at the release of its button; until then the canvas paints the
// tool's preview of it (paintDrag()). The release position is not part of the
// drag: it ends at the last move. Deactivation is only a pause, so an
// unfinished drag is left alone; cancelDrag() drops one.
class DragTool : public Tool
{
public:
    ~DragTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPainter* painter) override;

protected:
    DragTool();

    bool isDragging() const { return dragging; }
    // The button that started the drag.
    Qt::MouseButton dragButton() const { return button; }
    // The modifiers held at the press or the latest move, whichever came last.
    Qt::KeyboardModifiers dragModifiers() const { return modifiers; }
    // Ends the drag without committing it and repaints.
    void cancelDrag();
    // The buttons that start a drag; the left one alone by default.
    virtual Qt::MouseButtons dragButtons() const;
    // The press position and the latest move position (image coordinates).
    QPointF dragStart() const { return start; }
    QPointF dragEnd() const { return end; }

    // At the press, with the modifiers held then.
    virtual void dragStarted(Qt::KeyboardModifiers modifiers) = 0;
    // At every move of the drag, after dragEnd() took the new position.
    virtual void dragMoved();
    // At the release: the drag is over and is to take effect.
    virtual void dragFinished();
    // The preview while the drag lasts; the painter maps image coordinates.
    virtual void paintDrag(QPainter* painter);

private:
    bool dragging = false;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
    QPointF start;
    QPointF end;
};
