#include "blendoverinplace.h"

#include "sourceover.h"

#include <QImage>

namespace {

// Opaque pixels stay as they are.
inline void blend_pixel(quint32& pixel, quint32 below)
{
    if (pixel < 0xff000000u)
        pixel = source_over_pixel(pixel, below);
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
