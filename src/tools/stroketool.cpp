#include "stroketool.h"

#include "canvas.h"

StrokeTool::StrokeTool() = default;

StrokeTool::~StrokeTool() = default;

bool StrokeTool::prepareStroke()
{
    return true;
}

void StrokeTool::beginStroke(const QPointF& p)
{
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
    if (button == Qt::LeftButton)
        beginStroke(imagePos);
}

void StrokeTool::mouseReleaseEvent(const QPoint&, const QPointF&, Qt::MouseButton button, Qt::MouseButtons,
                                   Qt::KeyboardModifiers)
{
    if (button != Qt::LeftButton)
        return;
    edit.end();
    stroke = Stroke::None;
}

void StrokeTool::mouseMoveEvent(const QPoint&, const QPointF& imagePos, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers)
{
    if (!(buttons & Qt::LeftButton))
        return;
    if (stroke == Stroke::None)
        beginStroke(imagePos);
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
