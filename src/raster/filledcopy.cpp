/*
 * Copies a picture and paints its marked pixels in the same pass, with the rows shared out in
 * bands that each write only their own rows. Rows outside the clipped box are copied whole; the
 * others are copied on both sides of it and blended by fill_span() in between.
 */
#include "filledcopy.h"

#include "memorypool.h"
#include "runinbands.h"
#include "sourceover.h"
#include "writablerows.h"

#include <array>
#include <cstring>

namespace {

// Pixels [begin, end) of one row: `colour` over those whose bit of `marks`
// is set, the others copied.
void fill_span(const quint32* in, quint32* out, const uchar* marks, int begin, int end, QRgb colour)
{
    const bool opaque = colour >= 0xff000000u;
    std::array<quint32, 8> colours;
    colours.fill(colour);
    int x = begin;
    // Steps to a multiple of 8 so that one byte of marks covers one group: from begin 13, pixels
    // 13 to 15 go singly and the groups start at byte 2.
    for (; x < end && (x & 7); ++x)
        out[x] = (marks[x >> 3] >> (x & 7)) & 1 ? source_over_pixel(colour, in[x]) : in[x];
    // Eight pixels a byte of marks; whole bytes, the common case, at once.
    for (; x + 8 <= end; x += 8) {
        const uchar byte = marks[x >> 3];
        if (byte == 0) {
            std::memcpy(out + x, in + x, 8 * sizeof(quint32));
        } else if (byte == 0xff && opaque) {
            std::memcpy(out + x, colours.data(), 8 * sizeof(quint32));
        } else if (byte == 0xff) {
            // The blend works on `out` in place, so the picture's pixels must be there first.
            std::memcpy(out + x, in + x, 8 * sizeof(quint32));
            source_over_4(colours.data(), out + x);
            source_over_4(colours.data(), out + x + 4);
        } else {
            for (int i = 0; i < 8; ++i)
                out[x + i] = (byte >> i) & 1 ? source_over_pixel(colour, in[x + i]) : in[x + i];
        }
    }
    for (; x < end; ++x)
        out[x] = (marks[x >> 3] >> (x & 7)) & 1 ? source_over_pixel(colour, in[x]) : in[x];
}

} // namespace

QImage filled_copy(const QImage& image, const QImage& region, const QRect& box, QRgb colour)
{
    QImage result = MemoryPool::instance().takeImage(image.size(), image.format());
    if (result.isNull())
        return result;
    // Clipping keeps the copy lengths from going negative. A box that misses the picture gives an
    // empty rectangle with bottom -1, so every row is copied whole.
    const QRect rect = box & image.rect();
    const int width = image.width();
    const WritableRows rows(result);
    run_in_bands(image.height(), band_rows(image.height(), width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(image.constScanLine(y));
            quint32* out = rows[y];
            if (y < rect.top() || y > rect.bottom()) {
                std::memcpy(out, in, size_t(width) * sizeof(quint32));
                continue;
            }
            std::memcpy(out, in, size_t(rect.left()) * sizeof(quint32));
            fill_span(in, out, region.constScanLine(y), rect.left(), rect.right() + 1, colour);
            // right() is inclusive: with width 10 and right 9, nothing is left to copy.
            std::memcpy(out + rect.right() + 1, in + rect.right() + 1,
                        size_t(width - rect.right() - 1) * sizeof(quint32));
        }
    }, {});
    return result;
}
