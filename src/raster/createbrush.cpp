#include "createbrush.h"

#include "maskbits.h"

#include <QPainter>

#include <algorithm>

namespace {

// The value a painter leaves in a transparent premultiplied pixel when it
// fills it with `colour` (source-over, no antialiasing): exactly what a
// clipped fill of the whole shape writes inside the clip.
quint32 painted_pixel(const QColor& colour)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(0);
    QPainter painter(&pixel);
    painter.fillRect(pixel.rect(), colour);
    painter.end();
    return *reinterpret_cast<const quint32*>(pixel.constScanLine(0));
}

} // namespace

QImage create_brush(const QBitmap& shape, const QColor& colour, int size)
{
    if (size <= 0 || shape.isNull())
        return QImage();
    return create_brush(MaskBits(shape), colour, size);
}

QImage create_brush(const MaskBits& shape, const QColor& colour, int size)
{
    if (size <= 0 || shape.isNull())
        return QImage();

    // The shape's set pixels as bits (LSB first), the same reading a clip
    // region made from the bitmap uses. Filling row by row gives the pixels of
    // a clipped fill: the painted colour inside, 0 outside, hard edges.
    const QImage& bits = shape.image();
    QImage filled(bits.size(), QImage::Format_ARGB32_Premultiplied);
    if (bits.isNull() || filled.isNull())
        return QImage(); // out of memory
    const quint32 inside = painted_pixel(colour);
    const int width = bits.width();
    const int wholeBytes = width / 8;
    uchar anySet = 0;
    for (int y = 0; y < bits.height(); ++y) {
        const uchar* source = bits.constScanLine(y);
        auto* target = reinterpret_cast<quint32*>(filled.scanLine(y));
        // Whole bytes first: most are all clear or all set (outside or inside).
        for (int i = 0; i < wholeBytes; ++i, target += 8) {
            const uchar byte = source[i];
            anySet |= byte;
            if (byte == 0x00 || byte == 0xff) {
                std::fill_n(target, 8, byte ? inside : 0u);
                continue;
            }
            for (int b = 0; b < 8; ++b)
                target[b] = (byte >> b) & 1 ? inside : 0u;
        }
        for (int x = wholeBytes * 8; x < width; ++x, ++target) {
            const uchar bit = (source[x >> 3] >> (x & 7)) & 1;
            anySet |= bit;
            *target = bit ? inside : 0u;
        }
    }
    if (!anySet)
        return QImage();
    return filled.scaled(2 * size, 2 * size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
