#include "blendoverinplace.h"

#include <QImage>

namespace {

// Each 8-bit channel of `x` times `a` / 255, rounded as the toolkit's
// compositing rounds it.
inline quint32 byte_mul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// Opaque pixels stay as they are.
inline void blend_pixel(quint32& pixel, quint32 below)
{
    const quint32 alpha = pixel >> 24;
    if (alpha != 255)
        pixel += byte_mul(below, 255 - alpha);
}

} // namespace

void blend_over_in_place(QImage& top, const QImage& bottom)
{
    const int width = top.width();
    for (int y = 0; y < top.height(); ++y) {
        auto* source = reinterpret_cast<quint32*>(top.scanLine(y));
        const auto* below = reinterpret_cast<const quint32*>(bottom.constScanLine(y));
        int x = 0;
        // Runs of opaque pixels, the common case, are passed over eight at a
        // time after one test: their AND is opaque only when all of them are.
        for (; x + 8 <= width; x += 8) {
            quint32 all = source[x];
            for (int i = 1; i < 8; ++i)
                all &= source[x + i];
            if (all >= 0xff000000u)
                continue;
            for (int i = x; i < x + 8; ++i)
                blend_pixel(source[i], below[i]);
        }
        for (; x < width; ++x)
            blend_pixel(source[x], below[x]);
    }
}
