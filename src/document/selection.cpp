/*
 * Keeps a 1-bit mask and works out from it, on demand, whether it is empty and which region it
 * covers. The methods here that write the mask end in changed(), which drops both results.
 * region() goes through isEmpty(), and clip() uses the two together.
 */
#include "selection.h"

#include "maskbits.h"

#include <QImage>
#include <QPainter>

void Selection::reset(const QSize& size)
{
    mask = QBitmap(size);
    // A QBitmap made from a size alone has undefined pixels, so it has to be filled before use.
    clear();
}

void Selection::set(const QBitmap& bits, const QSize& size)
{
    if (bits.isNull() || bits.size() != size) {
        reset(size);
        return;
    }
    mask = bits;
    changed();
}

void Selection::changed()
{
    emptinessKnown = false;
    regionKnown = false;
}

bool Selection::isEmpty() const
{
    if (!emptinessKnown) {
        empty = MaskBits(mask).isEmpty();
        emptinessKnown = true;
    }
    return empty;
}

const QRegion& Selection::region() const
{
    if (!regionKnown) {
        selectedRegion = isEmpty() ? QRegion() : QRegion(mask);
        regionKnown = true;
    }
    return selectedRegion;
}

void Selection::clear()
{
    mask.fill(Qt::color0);
    changed();
}

void Selection::invert()
{
    if (!mask.isNull()) {
        QImage bits = mask.toImage();
        if (!bits.isNull()) {
            bits.invertPixels();
            const QBitmap inverted = QBitmap::fromImage(std::move(bits));
            if (!inverted.isNull())
                mask = inverted;
        }
    }
    changed();
}

void Selection::clip(QPainter* painter) const
{
    // An empty clip region would block all painting, while an empty selection means the whole
    // image.
    if (!isEmpty())
        painter->setClipRegion(region(), Qt::ReplaceClip);
}
