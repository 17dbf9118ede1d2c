#include "figuretool.h"

#include "canvas.h"
#include "history.h"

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
    held = modifiers;
}

void FigureTool::mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers modifiers)
{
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
    canvas->document()->clipToSelection(painter);
    drawFigure(*painter);
}

void FigureTool::dragFinished()
{
    Document* document = canvas->document();
    // A figure that reaches no pixel it may change is no step.
    if ((figureRect() & document->editArea()).isEmpty())
        return;
    DocumentEdit edit = document->edit(QRect());
    if (!edit.isOpen() || !commitFigure(edit))
        host->showLowMemory();
}

bool FigureTool::commitFigure(DocumentEdit& edit)
{
    Document* document = canvas->document();
    const QRect reach = figureRect() & document->editArea();
    // Tiles on the history's grid, each a little larger, so that the
    // antialiased edge just outside the area is found too.
    const int edge = History::tileEdge;
    const QPainterPath area = figureArea();
    const int firstColumn = reach.left() / edge;
    const int lastColumn = reach.right() / edge;
    for (int row = reach.top() / edge; row <= reach.bottom() / edge; ++row) {
        int runStart = -1;
        for (int column = firstColumn; column <= lastColumn + 1; ++column) {
            const bool met = column <= lastColumn
                && area.intersects(QRectF(column * edge - 1, row * edge - 1, edge + 2, edge + 2));
            if (met && runStart < 0)
                runStart = column;
            if (met || runStart < 0)
                continue;
            const QRect run = QRect(runStart * edge, row * edge, (column - runStart) * edge, edge) & reach;
            if (!edit.paint(run, [this](QPainter& painter) { drawFigure(painter); }))
                return false;
            runStart = -1;
        }
    }
    return true;
}
