#pragma once

#include "dragtool.h"

#include <QColor>
#include <QPainterPath>
#include <QPoint>
#include <QRect>

class Document;

// Base of the tools that draw one figure along a drag of the left or the
// right button: the line, the shapes and the gradient. While the drag lasts
// the canvas shows the figure over the picture, clipped to the selection,
// without touching the picture; the release commits it as one undo step
// through one DocumentEdit, which saves only the history tiles the figure
// reaches. Escape during the drag cancels it. Shift and Alt are followed at
// every move and at their own presses and releases.
//
// The drag's ends are image pixels: the pixel nearest each position, halves
// up, however far outside the picture (held within a bound an int keeps).
// A figure is drawn in the painter's coordinates, where pixel p covers
// [p, p + 1).
class FigureTool : public DragTool
{
public:
    ~FigureTool() override;

    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void keyReleaseEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    // Pushes the cross pointer and shows `hint`; deactivation undoes both.
    void activeEvent(bool active) override;

protected:
    explicit FigureTool(const QString& hint);

    Qt::MouseButtons dragButtons() const override;
    void dragStarted(Qt::KeyboardModifiers modifiers) override;
    void dragFinished() override;
    void paintDrag(QPainter* painter) override;

    // The colour the figure is drawn in: the drawing colour for the left
    // button, the second for the right; otherColour() is the other one.
    QColor figureColour() const;
    QColor otherColour() const;
    Qt::KeyboardModifiers heldModifiers() const { return held; }
    QPoint startPixel() const;
    QPoint endPixel() const;

    // The image pixels the figure may change (any size and place; the
    // caller clips it to the picture).
    virtual QRect figureRect() const = 0;
    // Where the figure may change pixels, in painter coordinates: the
    // history saves the tiles it meets. figureRect() by default.
    virtual QPainterPath figureArea() const;
    // Draws the figure with `painter`, for the preview and the commit.
    virtual void drawFigure(QPainter& painter) const = 0;
    // Writes the figure into `document`'s picture as one undo step; false
    // when the memory for it cannot be had. By default, drawFigure() painted
    // into the runs of tiles figureArea() meets (paint_in_tiles()).
    virtual bool commitFigure(Document* document);

private:
    QString hint;
    Qt::KeyboardModifiers held;
};
