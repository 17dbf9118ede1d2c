/*
 * Expands a one-bit mask into a pixel layer; bands can run in parallel because each writes only
 * its own rows.
 */
#include "regionlayer.h"

#include "runinbands.h"
#include "writablerows.h"

QImage region_layer(const QImage& region, const QRect& box, QRgb colour)
{
    const QRect rect = box & region.rect();
    QImage layer(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (rect.isEmpty() || layer.isNull())
        return layer;
    const WritableRows rows(layer);
    run_in_bands(rect.height(), band_rows(rect.height(), rect.width()), [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const uchar* marks = region.constScanLine(rect.top() + r);
            quint32* out = rows[r];
            for (int i = 0; i < rect.width(); ++i) {
                const int x = rect.left() + i;
                // The lowest bit is the leftmost pixel: x = 10 reads bit 2 of byte 1. Unmarked
                // pixels are written too, as the new layer starts uninitialised.
                out[i] = (marks[x >> 3] >> (x & 7)) & 1 ? colour : 0u;
            }
        }
    }, {});
    return layer;
}
