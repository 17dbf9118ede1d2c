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

} // namespace

void blend_over_in_place(QImage& top, const QImage& bottom)
{
    const int width = top.width();
    for (int y = 0; y < top.height(); ++y) {
        auto* source = reinterpret_cast<quint32*>(top.scanLine(y));
        const auto* below = reinterpret_cast<const quint32*>(bottom.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Opaque pixels stay as they are.
            const quint32 alpha = source[x] >> 24;
            if (alpha != 255)
                source[x] += byte_mul(below[x], 255 - alpha);
        }
    }
}
