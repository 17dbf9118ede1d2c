#pragma once

#include "selectiontool.h"

#include <QBitmap>
#include <QImage>
#include <QPoint>
#include <QRect>

// Selects the 8-connected region of similar colour around a clicked pixel and
// combines it with the selection by the selection tools' rule (plain click
// replaces, Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects). "[" and "]" lower and raise the tolerance.
class MagicWandTool : public SelectionTool
{
public:
    MagicWandTool();
    ~MagicWandTool() override;

    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    // "Wand tolerance <tolerance>".
    QString settingText() const override;
    // "tolerance".
    QList<ToolOption> options() const override;
    QVariant option(const QString& id) const override;
    void setOption(const QString& id, const QVariant& value) override;

    int tolerance() const { return colourTolerance; }
    // Negative values are taken as 0; there is no upper limit.
    void setTolerance(int tolerance);

    // Grows the region of `image` (32-bit) around `seed` (inside the image)
    // at `tolerance` and paints it into `mask` (same size as the image):
    // selected when `subtract` is false, deselected when true; the rest of
    // the mask is untouched. Returns false, with `mask` unchanged, when the
    // working memory cannot be had or the mask does not fit the image.
    static bool selectRegion(QBitmap& mask, const QImage& image, const QPoint& seed, int tolerance,
                             bool subtract);

protected:
    void dragStarted(Qt::KeyboardModifiers modifiers) override;

private:
    int colourTolerance;
};
