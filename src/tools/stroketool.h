#pragma once

#include "documentedit.h"
#include "tool.h"

#include <QPointF>
#include <QRect>

// Base of the tools that paint dabs along a drag of the left or the right
// button (the right paints in the second colour). A stroke begins at its
// first dab: at the press, or at the first move with a button held when the
// press went to another tool. It paints a dab at every move and
// ends at the release and when the tool is laid aside, so that whatever
// happens while another tool is on top (a redo, a filter) is not part of it.
// One stroke is one undo step, written through one DocumentEdit; a stroke
// refused for want of memory (status text) paints nothing until the button is
// next pressed.
class StrokeTool : public Tool
{
public:
    ~StrokeTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    // Ends the stroke on deactivation; tools that override it call it.
    void activeEvent(bool active) override;

protected:
    StrokeTool();

    // The image pixels a dab centred on `p` can change.
    virtual QRect dabRect(const QPointF& p) const = 0;
    // Paints the dab centred on `p`; the painter is open on the picture,
    // clipped to dabRect(p) and to the selection.
    virtual void drawDab(QPainter& painter, const QPointF& p) = 0;
    // Gets what a stroke needs before its first dab; false refuses the
    // stroke for want of memory. By default there is nothing to get.
    virtual bool prepareStroke();
    // The colour of the stroke being painted: the drawing colour for the
    // left button, the second colour for the right.
    QColor strokeColour() const;

private:
    // Opens the stroke's edit and paints its first dab, or refuses it.
    void beginStroke(const QPointF& p, Qt::MouseButton button);
    void dab(const QPointF& p);
    void refuse();

    enum class Stroke { None, Painting, Refused };
    Stroke stroke = Stroke::None;
    Qt::MouseButton strokeButton = Qt::LeftButton;
    DocumentEdit edit;
};
