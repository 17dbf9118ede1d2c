#pragma once

#include <QBitmap>
#include <QRegion>

class QPainter;

// The selection of one image: a 1-bit mask of the image's size, color1 =
// selected, read as MaskBits reads it. A mask without a selected pixel (or a
// null one) means the whole image. Its emptiness and its region are worked
// out on first use after a change and then kept: every repaint and every
// brush dab asks for them.
class Selection
{
public:
    // A cleared mask of `size`.
    void reset(const QSize& size);
    // `bits` as the mask when it is of `size`; a cleared mask of `size` when
    // it is null or of another size. changed() follows either way.
    void set(const QBitmap& bits, const QSize& size);

    QBitmap& bits() { return mask; }
    const QBitmap& bits() const { return mask; }
    // To be called after painting into bits(): the kept values are dropped.
    void changed();

    bool isEmpty() const;
    // The selected pixels (empty when nothing is selected).
    const QRegion& region() const;

    void clear();
    // Every pixel toggled. Without memory for the copies the mask stays as it was.
    void invert();
    // Clips `painter` to the selected pixels unless nothing is selected.
    void clip(QPainter* painter) const;

private:
    QBitmap mask;
    mutable bool emptinessKnown = false;
    mutable bool empty = true;
    mutable bool regionKnown = false;
    mutable QRegion selectedRegion;
};
