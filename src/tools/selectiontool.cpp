/*
 * Turns the modifiers held at the press into a combination rule and applies it to the shape a
 * subclass paints. dragStarted() stores the rule and combineShape() later reads it, so changing
 * the keys during the drag has no effect. Add, subtract and replace paint straight onto the mask,
 * while intersecting needs a second bitmap.
 */
#include "selectiontool.h"

#include "canvas.h"
#include "roundhalfup.h"
#include "intersectmasks.h"

#include <QCursor>
#include <QPainter>
#include <QPen>

SelectionTool::SelectionTool(const QString& statusHint)
    : hint(statusHint)
{
}

SelectionTool::~SelectionTool() = default;

void SelectionTool::activeEvent(bool active)
{
    if (active)
        canvas->pushCursor(QCursor(Qt::CrossCursor));
    else
        canvas->popCursor();
    if (host)
        host->setStatus(active ? hint : QString());
}

SelectionTool::Combination SelectionTool::combinationFor(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    // Tested before Ctrl alone, which would otherwise turn Shift+Ctrl into a subtraction.
    if (shift && control)
        return Combination::Intersect;
    if (control || (modifiers & Qt::AltModifier))
        return Combination::Subtract;
    return shift ? Combination::Add : Combination::Replace;
}

void SelectionTool::dragStarted(Qt::KeyboardModifiers modifiers)
{
    rule = combinationFor(modifiers);
    if (rule == Combination::Replace)
        canvas->document()->clearSelection();
}

void SelectionTool::combineShape(const std::function<void(QPainter&)>& draw)
{
    Document* document = canvas->document();
    if (rule != Combination::Intersect) {
        // Replace paints like Add, since dragStarted() has already emptied the selection.
        const QBrush ink(rule == Combination::Subtract ? Qt::color0 : Qt::color1);
        document->paintSelection([&](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            draw(painter);
        });
        return;
    }
    QBitmap shape(document->mask().size());
    if (shape.isNull()) {
        if (host)
            host->showLowMemory();
        return;
    }
    // A new QBitmap has undefined contents, so it is blanked before the shape is drawn.
    shape.clear();
    {
        // The block ends the painter before the bitmap is read below.
        QPainter painter(&shape);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::color1));
        draw(painter);
    }
    const QBitmap both = intersect_masks(document->mask(), shape);
    if (both.isNull()) {
        if (host)
            host->showLowMemory();
        return;
    }
    document->setSelection(both);
}

QRect SelectionTool::pixelsCovered(const QRectF& imageRect) const
{
    // Clipped while still fractional, so that a far corner fits an int.
    const QRectF area = imageRect.normalized() & QRectF(QPointF(0, 0), QSizeF(canvas->document()->size()));
    if (area.isEmpty())
        return QRect();
    // Edges 1.4 and 3.6 round to 1 and 4, giving pixels 1 to 3, whose centres 1.5 to 3.5 lie
    // inside; edges 1.6 and 2.4 both round to 2 and give an empty rectangle.
    const QPoint topLeft(int(round_half_up(area.left())), int(round_half_up(area.top())));
    const QPoint end(int(round_half_up(area.right())), int(round_half_up(area.bottom())));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

void SelectionTool::setRubberBandStyle(QPainter* painter)
{
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(Qt::white), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}
