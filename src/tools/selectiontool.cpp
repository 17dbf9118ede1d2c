#include "selectiontool.h"

#include "canvas.h"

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

void SelectionTool::dragStarted(Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & (Qt::ShiftModifier | Qt::AltModifier)))
        canvas->document()->clearSelection();
    subtract = modifiers & Qt::AltModifier;
}

void SelectionTool::setRubberBandStyle(QPainter* painter)
{
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(Qt::white), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}
