#pragma once

#include "stroketool.h"

#include <QBitmap>
#include <QColor>
#include <QImage>

// Paints mushroom dabs of the drawing colour (the second colour with the
// right button) into the picture, centred on the pointer and clipped to the selection, a stroke at a time; shows an inverted
// preview of the brush instead of the pointer. Needs a host (for the colour
// and the status text) before it is first activated.
class BrushTool : public StrokeTool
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

    // A dab centred on `p` with an open painter, whose clip the caller has
    // set: the stamp of `colour` at opacity / 100, top-left at p - (size, size).
    void paintDab(QPainter* painter, const QPointF& p, const QColor& colour);

    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void activeEvent(bool active) override;
    void paintEvent(QPainter* painter) override;
    // "Brush <edge> px · <opacity> %", the edge being the stamp's, 2 * size().
    QString settingText() const override;
    // "size" (shown as the edge) and "opacity".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

protected:
    QRect dabRect(const QPointF& p) const override;
    void drawDab(QPainter& painter, const QPointF& p) override;
    // The stamp in the drawing colour; the bundled shape always gives one
    // unless memory runs out.
    bool prepareStroke() override;

private:
    // The last stamp built, kept while colour and size stay the same.
    struct Stamp
    {
        QColor colour;
        int size = 0;
        QImage image;
    };
    const QImage& stamp(Stamp& cache, const QColor& colour);

    int brushSize;
    int brushOpacity;
    QBitmap shape;
    Stamp dabStamp;
    Stamp previewStamp;
};
