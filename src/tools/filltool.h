#pragma once

#include "tool.h"

class Document;

#include <QImage>
#include <QPoint>
#include <QRect>

// Fills the connected area of similar colour under a click (the magic wand's
// rule and tolerance: the same pixels the wand would select) with the drawing
// colour (the second for a right click) at the tool's opacity, inside the
// selection; a Shift+click fills every similar pixel of the picture,
// connected or not. Each click is one undo step. "[" and "]" lower and raise
// the tolerance, digits set the opacity.
class FillTool : public Tool
{
public:
    FillTool();
    ~FillTool() override;

    int tolerance() const { return colourTolerance; }
    // Clamped to 0..765.
    void setTolerance(int tolerance);
    int opacity() const { return fillOpacity; }
    void setOpacity(int percent);

    // The pixels a click at `seed` (inside `image`, 32-bit) fills, marked in
    // `region` (Format_MonoLSB of the image's size, cleared on entry), and
    // their bounding rectangle; `everywhere` takes every similar pixel.
    // Throws std::bad_alloc when the working memory cannot be had.
    static QRect fillRegion(const QImage& image, const QPoint& seed, int tolerance, bool everywhere,
                            QImage& region);

    // A click's whole work on `document`: the pixels fillRegion() finds from
    // `seed` (inside the picture), inside the selection, painted with
    // `colour` at `opacity` percent, as one undo step (keeping the old layer
    // whole when the fill's box covers half the picture or more and nothing
    // is selected). False, and nothing changed, when the memory for it cannot
    // be had.
    static bool fill(Document* document, const QPoint& seed, const QColor& colour, int tolerance, int opacity,
                     bool everywhere);

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    // "Fill tolerance <tolerance> · <opacity> %".
    QString settingText() const override;
    // "tolerance" and "opacity".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

private:
    int colourTolerance = 64;
    int fillOpacity = 100;
};
