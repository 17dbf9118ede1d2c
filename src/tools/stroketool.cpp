/*
 * Runs a drag as a small state machine: None, Painting or Refused. A press or a move reaches
 * beginStroke(), which opens the one edit that later dabs share; release or deactivation ends it.
 * A failure to prepare, open or paint goes through refuse(), after which moves paint nothing.
 */
#include "stroketool.h"

#include "canvas.h"

#include <QColor>

StrokeTool::StrokeTool() = default;

StrokeTool::~StrokeTool() = default;

bool StrokeTool::prepareStroke()
{
    return true;
}

QColor StrokeTool::strokeColour() const
{
    return strokeButton == Qt::RightButton ? host->secondColor() : host->drawColor();
}

void StrokeTool::beginStroke(const QPointF& p, Qt::MouseButton button)
{
    // Set first, because strokeColour() chooses the colour by it.
    strokeButton = button;
    // What the stroke needs is had before the picture changes.
    if (!prepareStroke()) {
        refuse();
        return;
    }
    edit = canvas->document()->edit(dabRect(p));
    if (!edit.isOpen()) {
        refuse();
        return;
    }
    stroke = Stroke::Painting;
    dab(p);
}

void StrokeTool::dab(const QPointF& p)
{
    if (!edit.paint(dabRect(p), [this, p](QPainter& painter) { drawDab(painter, p); }))
        refuse();
}

void StrokeTool::refuse()
{
    edit.end();
    stroke = Stroke::Refused;
    if (host)
        host->showLowMemory();
}

void StrokeTool::mousePressEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButton button,
                                 Qt::MouseButtons, Qt::KeyboardModifiers)
{
    // A second button pressed while painting is ignored, so the running stroke keeps its colour
    // and its edit.
    if ((button == Qt::LeftButton || button == Qt::RightButton) && stroke != Stroke::Painting)
        beginStroke(imagePos, button);
}

void StrokeTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button, Qt::MouseButtons,
                                   Qt::KeyboardModifiers)
{
    // Letting go of the other button must not cut the stroke short.
    if (button != strokeButton)
        return;
    edit.end();
    stroke = Stroke::None;
}

void StrokeTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers)
{
    // With both buttons held, the left one wins.
    if (stroke == Stroke::None && (buttons & (Qt::LeftButton | Qt::RightButton)))
        beginStroke(imagePos, buttons & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton);
    else if (!(buttons & strokeButton))
        return;
    else if (stroke == Stroke::Painting)
        dab(imagePos);
}

void StrokeTool::activeEvent(bool active)
{
    if (active)
        return;
    edit.end();
    stroke = Stroke::None;
}
