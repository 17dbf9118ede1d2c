/*
 * Turns a bitmap into rows that can be scanned a 32-bit word at a time. Both scans take the full
 * words first, then the last one masked by tailBits(), so stray padding bits never count.
 */
#include "maskbits.h"

#include <QtEndian>

MaskBits::MaskBits(const QBitmap& mask)
    : rows(mask.toImage().convertToFormat(QImage::Format_MonoLSB))
{
}

bool MaskBits::isEmpty() const
{
    if (rows.isNull())
        return true;
    // Rounded up: 70 pixels take 3 words. QImage aligns rows to 32 bits, so the last word can be
    // read whole.
    const int words = (rows.width() + 31) / 32;
    const quint32 tail = tailBits(rows.width());
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* row = rows.constScanLine(y);
        for (int k = 0; k < words - 1; ++k)
            if (qFromLittleEndian<quint32>(row + 4 * k))
                return false;
        if (qFromLittleEndian<quint32>(row + 4 * (words - 1)) & tail)
            return false;
    }
    return true;
}

int MaskBits::count() const
{
    if (rows.isNull())
        return 0;
    const int words = (rows.width() + 31) / 32;
    const quint32 tail = tailBits(rows.width());
    int total = 0;
    for (int y = 0; y < rows.height(); ++y) {
        const uchar* row = rows.constScanLine(y);
        for (int k = 0; k < words - 1; ++k)
            total += qPopulationCount(qFromLittleEndian<quint32>(row + 4 * k));
        total += qPopulationCount(qFromLittleEndian<quint32>(row + 4 * (words - 1)) & tail);
    }
    return total;
}

quint32 MaskBits::tailBits(int width)
{
    // Width 70 leaves 6 pixels, giving 0x3f; for a multiple of 32 the shift would give 0 and drop
    // a full word.
    return width % 32 ? (quint32(1) << (width % 32)) - 1 : ~quint32(0);
}

QImage MaskBits::blankImage(const QSize& size)
{
    QImage image(size, QImage::Format_MonoLSB);
    image.setColor(0, QColor(Qt::color0).rgb());
    image.setColor(1, QColor(Qt::color1).rgb());
    return image;
}
