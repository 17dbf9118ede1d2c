#pragma once

#include "dragtool.h"

#include <QString>

#include <functional>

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

    // How a new shape meets the selection.
    enum class Combination { Replace, Add, Subtract, Intersect };
    // The combination rule, read off the modifiers held at the press that
    // starts a shape: none replaces, Shift adds, Ctrl or Alt (with or without
    // Shift) subtracts, Shift+Ctrl intersects. Ctrl stands beside Alt because
    // many window managers take Alt+drag for moving the window.
    static Combination combinationFor(Qt::KeyboardModifiers modifiers);

protected:
    explicit SelectionTool(const QString& statusHint);

    // Applies the combination rule at the press: Replace clears the selection
    // now; combination() then tells the rule until the next press.
    void dragStarted(Qt::KeyboardModifiers modifiers) override;
    Combination combination() const { return rule; }
    // Combines the shape that `draw` paints with the selection by the rule:
    // `draw` fills the shape with the painter's brush (on the mask, or on a
    // blank mask of its size to intersect with). The shape is not clipped to
    // the picture. Without memory for an intersection the selection stays.
    void combineShape(const std::function<void(QPainter&)>& draw);

    // The picture's pixels a fill of `imageRect` selects, those whose centres
    // it covers (edges rounded halves up): its part of shapeBounds().
    QRect pixelsCovered(const QRectF& imageRect) const;

    // Rubber bands show in inverted colours over any picture: difference
    // mode, no brush, a cosmetic (one screen pixel) solid white pen.
    static void setRubberBandStyle(QPainter* painter);

private:
    QString hint;
    Combination rule = Combination::Replace;
};
