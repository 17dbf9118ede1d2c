#pragma once

#include "dragtool.h"

#include <QString>

// Base of the marquee, lasso and magic wand: the rule that combines a new
// shape, drawn by a drag (a click, for the wand), with the document's
// selection, and the cross pointer and status hint shown while one of them
// is active.
class SelectionTool : public DragTool
{
public:
    ~SelectionTool() override;

    // Pushes the cross pointer and shows the hint; deactivation pops the
    // pointer and clears the status bar.
    void activeEvent(bool active) override;

protected:
    explicit SelectionTool(const QString& statusHint);

    // The combination rule, applied at the press that starts a shape:
    // neither Shift nor Alt clears the selection now (the shape replaces it),
    // Shift alone adds, Alt (with or without Shift) subtracts, which
    // subtracting() then tells until the next press.
    void dragStarted(Qt::KeyboardModifiers modifiers) override;
    bool subtracting() const { return subtract; }

    // Rubber bands show in inverted colours over any picture: difference
    // mode, no brush, a cosmetic (one screen pixel) solid white pen.
    static void setRubberBandStyle(QPainter* painter);

private:
    QString hint;
    bool subtract = false;
};
