#pragma once

#include "tool.h"

#include <QBitmap>
#include <QColor>
#include <QImage>

class QPointF;

// A square stamp of edge 2 * size: `shape`'s set pixels filled with `colour`
// (premultiplied ARGB, hard-edged), smoothly scaled from the shape's size.
// Null for size <= 0 and for a null shape or one without set pixels.
QImage create_brush(const QBitmap& shape, const QColor& colour, int size);
// The same from the shape's bits as MaskBits reads them (Format_MonoLSB, bit
// 1 = set); unlike the bitmap, safe to use off the GUI thread.
QImage create_brush(const QImage& shapeBits, const QColor& colour, int size);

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

    // One dab centred on `p` (image coordinates) into the active canvas.
    void draw(const QPointF& p);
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
