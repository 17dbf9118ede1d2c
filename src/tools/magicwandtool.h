#pragma once

#include "selectiontool.h"

#include <QBitmap>
#include <QImage>
#include <QPoint>
#include <QRect>

// Selects the 8-connected region of similar colour around a clicked pixel and
// combines it with the selection (plain click replaces, Shift adds, Alt
// subtracts). "[" and "]" lower and raise the tolerance.
class MagicWandTool : public SelectionTool
{
public:
    MagicWandTool();
    ~MagicWandTool() override;

    void mousePressEvent(const QPoint& widgetPos, const QPointF& imagePos, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPainter* painter) override;
    // "Wand tolerance <tolerance>".
    QString settingText() const override;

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

private:
    int subtract;
    int colourTolerance;
};

// The colour distance of two stored 32-bit pixels: |dR| + |dG| + |dB| over
// bits 16-23, 8-15 and 0-7; alpha is ignored. Between 0 and 765. Inline: the
// region fill calls it once per pixel.
inline int pixel_diff(unsigned int a, unsigned int b)
{
    const int dr = int((a >> 16) & 0xff) - int((b >> 16) & 0xff);
    const int dg = int((a >> 8) & 0xff) - int((b >> 8) & 0xff);
    const int db = int(a & 0xff) - int(b & 0xff);
    return (dr < 0 ? -dr : dr) + (dg < 0 ? -dg : dg) + (db < 0 ? -db : db);
}

// Marks in `region` the pixels of `image` (32-bit) that are reached from
// `seed` (inside the image) through 8-connected pixels whose pixel_diff to the
// seed's colour is at most `tolerance`. `region` is Format_MonoLSB of the
// image's size with every bit clear on entry; bit 1 marks a region pixel.
// Returns the region's bounding rectangle (empty when tolerance < 0).
// Throws std::bad_alloc when its work list cannot grow.
QRect flood_fill(const QImage& image, const QPoint& seed, int tolerance, QImage& region);
