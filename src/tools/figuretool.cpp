/*
 * Turns a drag into a figure that is previewed on the canvas and written to the document on
 * release. Preview and default commit both go through the subclass's drawFigure(), so they show
 * the same shape. Subclasses compute it afresh from the drag's ends, button and held modifiers, so
 * a change of modifier only needs a repaint.
 */
#include "figuretool.h"

#include "canvas.h"
#include "paintintiles.h"

#include <QCursor>
#include <QPainter>

FigureTool::FigureTool(const QString& hint)
    : hint(hint)
{
}

FigureTool::~FigureTool() = default;

Qt::MouseButtons FigureTool::dragButtons() const
{
    return Qt::LeftButton | Qt::RightButton;
}

void FigureTool::dragStarted(Qt::KeyboardModifiers modifiers)
{
    // Takes the press's modifiers, replacing whatever the previous drag left behind.
    held = modifiers;
}

void FigureTool::mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers modifiers)
{
    // Stored before the base class handles the move, so whatever that triggers already sees the
    // new modifiers.
    held = modifiers;
    DragTool::mouseMoveEvent(widgetPos, imagePos, buttons, modifiers);
}

void FigureTool::keyPressEvent(int key, const QString&, Qt::KeyboardModifiers)
{
    if (!isDragging())
        return;
    if (key == Qt::Key_Escape) {
        cancelDrag();
    } else if (key == Qt::Key_Shift || key == Qt::Key_Alt) {
        // The bit is taken from the key itself, since the event's modifiers are ignored; the
        // figure then snaps without waiting for a move.
        held |= key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::AltModifier;
        canvas->update();
    }
}

void FigureTool::keyReleaseEvent(int key, const QString&, Qt::KeyboardModifiers)
{
    if (isDragging() && (key == Qt::Key_Shift || key == Qt::Key_Alt)) {
        held &= ~(key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::AltModifier);
        canvas->update();
    }
}

void FigureTool::activeEvent(bool active)
{
    if (active) {
        canvas->pushCursor(QCursor(Qt::CrossCursor));
        host->setStatus(hint);
    } else {
        canvas->popCursor();
        host->setStatus(QString());
    }
}

QColor FigureTool::figureColour() const
{
    return dragButton() == Qt::RightButton ? host->secondColor() : host->drawColor();
}

QColor FigureTool::otherColour() const
{
    return dragButton() == Qt::RightButton ? host->drawColor() : host->secondColor();
}

QPoint FigureTool::startPixel() const
{
    return nearestPixel(dragStart());
}

QPoint FigureTool::endPixel() const
{
    return nearestPixel(dragEnd());
}

QPainterPath FigureTool::figureArea() const
{
    QPainterPath area;
    area.addRect(QRectF(figureRect()));
    return area;
}

void FigureTool::paintDrag(QPainter* painter)
{
    // The clip must be set before drawing, as drawFigure() does not clip to the selection itself.
    canvas->document()->clipToSelection(painter);
    drawFigure(*painter);
}

void FigureTool::dragFinished()
{
    Document* document = canvas->document();
    // A figure that reaches no pixel it may change is no step.
    if ((figureRect() & document->editArea()).isEmpty())
        return;
    if (!commitFigure(document))
        host->showLowMemory();
}

bool FigureTool::commitFigure(Document* document)
{
    // figureRect() may reach outside the picture, so it is cut to the edit area before any tiles
    // are handled.
    const QRect reach = figureRect() & document->editArea();
    return paint_in_tiles(document, reach, figureArea(), [this](QPainter& painter) { drawFigure(painter); });
}
