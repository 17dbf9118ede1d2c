#pragma once

#include "tool.h"

#include <QBitmap>
#include <QColor>
#include <QImage>

// Paints mushroom dabs of the drawing colour into the canvas image, centred on
// the pointer and clipped to the selection; shows an inverted preview of the
// brush instead of the pointer. Needs a main window (for the colour and the
// status text) before it is first activated.
class BrushTool : public Tool
{
public:
    BrushTool();
    ~BrushTool() override;

    int size() const { return brushSize; }
    // Half the stamp's edge, clamped to 1..256; repaints the active canvas.
    void setSize(int size);
    int opacity() const { return brushOpacity; }
    void setOpacity(int percent);
    // Moves the size by `steps` steps of the size table (negative shrinks),
    // clamped to 1..256, and repaints the canvas the tool is active on.
    void resize(int steps);

    // One dab centred on `p` (image coordinates) into the active canvas,
    // declared to its undo step first; refused (status text, rest of the
    // stroke too) when the step cannot save what it covers.
    void draw(const QPointF& p);
    // The image pixels a dab centred on `p` can change.
    QRect dabRect(const QPointF& p) const;
    // The same dab with an open painter, whose clip the caller has set: the
    // stamp of `colour` at opacity / 100, top-left at p - (size, size).
    void paintDab(QPainter* painter, const QPointF& p, const QColor& colour);

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void mouseMoveEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    void paintEvent(QPainter* painter) override;
    // "Brush <edge> px · <opacity> %", the edge being the stamp's, 2 * size().
    QString settingText() const override;

private:
    // The last stamp built, kept while colour and size stay the same.
    struct Stamp
    {
        QColor colour;
        int size = 0;
        QImage image;
    };
    const QImage& stamp(Stamp& cache, const QColor& colour);
    // Takes the stroke's undo snapshot and paints its first dab, or refuses
    // the stroke for want of memory.
    void beginStroke(const QPointF& p);

    int brushSize;
    int brushOpacity;
    QBitmap shape;
    Stamp dabStamp;
    Stamp previewStamp;
    // A stroke begins at its first dab, with its undo snapshot: at the press,
    // or at the first move with the button held when the press went to
    // another tool. It ends at the release and when the tool is laid aside.
    enum class Stroke { None, Painting, Refused };
    Stroke stroke = Stroke::None;
};
