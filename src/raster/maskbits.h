#pragma once

#include <QBitmap>
#include <QImage>

// A 1-bit mask read as Format_MonoLSB rows in which bit value 1 means
// selected: pixel x of a row is bit x % 8 of byte x / 8, or bit x % 32 of the
// little-endian 32-bit word x / 32. The bits after the last pixel of a row are
// undefined; tailBits() masks them out of the last word.
//
// Bit value 1 is selected whatever the bitmap's colour table says: that is
// how QRegion(QBitmap), and so every clip to the selection, reads a bitmap,
// and Qt 6 gives color1 (black) index 1 in every bitmap it makes from a
// black-and-white image. The rows are the bitmap's own pixels, shared
// without a copy.
class MaskBits
{
public:
    explicit MaskBits(const QBitmap& mask);

    bool isNull() const { return rows.isNull(); }
    int width() const { return rows.width(); }
    int height() const { return rows.height(); }
    // The rows, Format_MonoLSB; QBitmap::fromImage() of them (or of a changed
    // copy) gives the mask back.
    const QImage& image() const { return rows; }

    // (x, y) must lie inside the mask.
    bool isSelected(int x, int y) const { return (rows.constScanLine(y)[x >> 3] >> (x & 7)) & 1; }
    // No selected pixel (also true for a null mask); scans whole words.
    bool isEmpty() const;
    int count() const;

    // Bits of the last 32-bit word of a row of `width` pixels that lie inside the row.
    static quint32 tailBits(int width);
    // An uninitialised 1-bit image of `size`, Format_MonoLSB with color0 at
    // index 0 and color1 at index 1: a mask once QBitmap::fromImage() takes it.
    static QImage blankImage(const QSize& size);

private:
    QImage rows;
};
