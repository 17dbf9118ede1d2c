/*
 * Cuts a picture down to its selection: the mask's words are scanned for the bounding box, the box
 * is copied out, and unselected pixels of the copy are zeroed. A null, mis-sized or empty mask
 * makes the box the whole picture and skips the zeroing.
 */
#include "croptoselection.h"

#include "maskbits.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The smallest rectangle holding every selected pixel; empty when none is.
QRect selected_bounds(const MaskBits& bits)
{
    int left = bits.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    const int words = (bits.width() + 31) / 32;
    const quint32 tail = MaskBits::tailBits(bits.width());
    for (int y = 0; y < bits.height(); ++y) {
        const uchar* row = bits.image().constScanLine(y);
        for (int w = 0; w < words; ++w) {
            // Padding bits past the width are masked off, or they could push `right` beyond the
            // picture.
            const quint32 word = qFromLittleEndian<quint32>(row + 4 * w) & (w == words - 1 ? tail : ~0u);
            if (!word)
                continue;
            // Word 1 holding 0x18 (bits 3 and 4) gives left 32 + 3 = 35 and right 63 - 27 = 36.
            left = std::min(left, w * 32 + int(qCountTrailingZeroBits(word)));
            right = std::max(right, w * 32 + 31 - int(qCountLeadingZeroBits(word)));
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QImage crop_to_selection(const QImage& image, const QBitmap& mask, QRect* bounds)
{
    const MaskBits bits(mask);
    QRect rect = bits.isNull() || bits.image().size() != image.size() ? QRect() : selected_bounds(bits);
    const bool whole = rect.isEmpty();
    if (whole)
        rect = image.rect();
    if (bounds)
        *bounds = rect;
    QImage piece = image.copy(rect);
    if (piece.isNull() || whole)
        return piece;
    for (int y = 0; y < rect.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(piece.scanLine(y));
        // The mask is indexed in picture coordinates, the piece from 0.
        const uchar* selected = bits.image().constScanLine(rect.y() + y);
        for (int x = 0, m = rect.x(); x < rect.width(); ++x, ++m)
            if (!((selected[m >> 3] >> (m & 7)) & 1))
                row[x] = 0;
    }
    return piece;
}
