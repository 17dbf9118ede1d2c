#pragma once

#include <QBitmap>
#include <QImage>

// A 1-bit mask read as Format_MonoLSB rows in which bit value 1 means
// selected: pixel x of a row is bit x % 8 of byte x / 8, or bit x % 32 of the
// little-endian 32-bit word x / 32. The bits after the last pixel of a row are
// undefined; tailBits() masks them out of the last word.
//
// Selected is the darker of the two colours of the bitmap's colour table (bit
// value 1 when they are equally dark), the reading QRegion(QBitmap) and so
// every clip to the selection uses. Qt's
// QBitmap keeps color1 (black) at index 1 for every bitmap it makes, so the
// rows are the bitmap's own pixels, shared without a copy; only a bitmap made
// from a 1-bit image with other colours the other way round is inverted.
class MaskBits
{
public:
    MaskBits() = default;
    explicit MaskBits(const QBitmap& mask);

    bool isNull() const { return rows.isNull(); }
    int width() const { return rows.width(); }
    int height() const { return rows.height(); }
    // The rows: Format_MonoLSB, colour 0 = color0, colour 1 = color1, so that
    // QBitmap::fromImage() of it (or of a changed copy) gives the mask back.
    const QImage& image() const { return rows; }

    bool isSelected(int x, int y) const { return (rows.constScanLine(y)[x >> 3] >> (x & 7)) & 1; }
    // No selected pixel (also true for a null mask); scans whole words.
    bool isEmpty() const;
    int count() const;

    // Bits of the last 32-bit word of a row of `width` pixels that lie inside the row.
    static quint32 tailBits(int width);
    // An uninitialised mask image of `size` in the layout of image().
    static QImage blankImage(const QSize& size);

private:
    QImage rows;
};
