/*
 * Tests each pixel on its own against one colour, with no spreading from a seed. Bands of rows
 * write their bits straight into the shared mask and merge their bounding rectangles under a lock.
 */
#include "marksimilarpixels.h"

#include "floodfill.h"
#include "runinbands.h"

#include <QMutex>

#include <algorithm>

QRect mark_similar_pixels(const QImage& image, unsigned int colour, int tolerance, QImage& region)
{
    if (tolerance < 0 || image.depth() != 32 || region.size() != image.size()
        || region.format() != QImage::Format_MonoLSB)
        return QRect();
    const int width = image.width();
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    // Non-const bits() may detach the image, so it is called once here, before the bands start;
    // the threads then share the raw pointer.
    uchar* marks = region.bits();
    const qsizetype markStride = region.bytesPerLine();
    QMutex boxLock;
    QRect box;
    run_in_bands(image.height(), band_rows(image.height(), width), [&](int begin, int end) {
        QRect bandBox;
        for (int y = begin; y < end; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(bits + y * stride);
            uchar* out = marks + y * markStride;
            int first = -1;
            int last = -1;
            for (int x = 0; x < width; ++x) {
                if (pixel_diff(line[x], colour) <= tolerance) {
                    out[x >> 3] |= uchar(1u << (x & 7));
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            // A row without a match keeps first at -1 and must not widen the box.
            if (first >= 0)
                bandBox |= QRect(QPoint(first, y), QPoint(last, y));
        }
        const QMutexLocker locker(&boxLock);
        box |= bandBox;
    }, {});
    return box;
}
