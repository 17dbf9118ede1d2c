#include "intersectmasks.h"

#include "maskbits.h"

QBitmap intersect_masks(const QBitmap& a, const QBitmap& b)
{
    if (a.size() != b.size() || a.isNull())
        return QBitmap();
    QImage bits = MaskBits(a).image();
    const MaskBits other(b);
    if (bits.isNull() || other.isNull() || !bits.bits())
        return QBitmap();
    // Both are Format_MonoLSB rows of the same width: bit x of one row lines
    // up with bit x of the other, and the tail bits stay undefined.
    const qsizetype rowBytes = (bits.width() + 7) / 8;
    for (int y = 0; y < bits.height(); ++y) {
        uchar* to = bits.scanLine(y);
        const uchar* from = other.image().constScanLine(y);
        for (qsizetype i = 0; i < rowBytes; ++i)
            to[i] &= from[i];
    }
    return QBitmap::fromImage(std::move(bits));
}
