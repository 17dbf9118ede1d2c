#pragma once

#include "tool.h"

#include <QString>

// Base of the marquee, lasso and magic wand: the rule that combines a new
// shape with the canvas's selection, and the cross pointer and status hint
// shown while one of them is active.
class SelectionTool : public Tool
{
public:
    ~SelectionTool() override;

    // Pushes the cross pointer and shows the hint; deactivation pops the
    // pointer and clears the status bar. Deactivation is only a pause, so an
    // unfinished drag is left alone.
    void activeEvent(bool active) override;

protected:
    explicit SelectionTool(const QString& statusHint);

    // The combination rule, applied once at the press that starts a shape:
    // neither Shift nor Alt clears the selection now (the shape replaces it),
    // Shift alone adds, Alt (with or without Shift) subtracts. Returns 1 when
    // the shape is to be subtracted, otherwise 0. Needs an active canvas.
    int beginSelection(Qt::KeyboardModifiers modifiers);

    // Rubber bands show in inverted colours over any picture: difference
    // mode, no brush, a cosmetic (one screen pixel) solid white pen.
    static void setRubberBandStyle(QPainter* painter);

private:
    QString hint;
};
