#include "inspectfile.h"

#include <cstring>

namespace {

quint16 le16_at(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 le32_at(const uchar* p)
{
    return quint32(le16_at(p)) | (quint32(le16_at(p + 2)) << 16);
}

// Segments from SOI to EOI; each scan's entropy-coded data runs to the next
// marker other than a stuffed 0xff00 or a restart marker.
FileLayout inspect_jpeg(const uchar* data, qint64 size)
{
    FileLayout layout;
    layout.complete = false;
    qint64 pos = 2;
    while (pos < size) {
        const void* found = std::memchr(data + pos, 0xff, size_t(size - pos));
        if (!found)
            return layout;
        pos = static_cast<const uchar*>(found) - data;
        while (pos < size && data[pos] == 0xff)
            ++pos; // fill bytes
        if (pos >= size)
            return layout;
        const uchar marker = data[pos++];
        if (marker == 0xd9) {
            layout.complete = true;
            return layout;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a segment
        if (pos + 2 > size)
            return layout;
        const int length = (data[pos] << 8) | data[pos + 1];
        if (length < 2)
            return layout;
        pos += length;
        if (pos > size)
            return layout;
        if (marker != 0xda)
            continue;
        ++layout.scans;
        for (;;) {
            found = pos < size ? std::memchr(data + pos, 0xff, size_t(size - pos)) : nullptr;
            if (!found)
                return layout;
            pos = static_cast<const uchar*>(found) - data;
            if (pos + 1 >= size)
                return layout;
            const uchar next = data[pos + 1];
            if (next != 0x00 && (next < 0xd0 || next > 0xd7))
                break;
            pos += 2;
        }
    }
    return layout;
}

// RLE8 and RLE4 BMP data from `pos`: the codes must reach the end-of-bitmap
// code or the end of the last row.
bool bmp_runs_complete(const uchar* data, qint64 size, qint64 pos, qint64 height, int bitsPerPixel)
{
    qint64 rows = 0;
    while (pos + 1 < size) {
        const uchar count = data[pos];
        const uchar code = data[pos + 1];
        pos += 2;
        if (count != 0)
            continue; // a run of one colour
        if (code == 0) { // end of line
            if (++rows >= height)
                return true;
        } else if (code == 1) { // end of bitmap
            return true;
        } else if (code == 2) { // move right and down
            if (pos + 2 > size)
                return false;
            rows += data[pos + 1];
            pos += 2;
            if (rows >= height)
                return true;
        } else { // `code` pixels stored as they are, padded to 16 bits
            const qint64 bytes = bitsPerPixel == 8 ? code : (code + 1) / 2;
            pos += (bytes + 1) / 2 * 2;
        }
    }
    return false;
}

// Uncompressed BMP: the pixel rows must all be there (the last row's padding
// may be missing; some writers leave it out); run-length coded ones must
// reach their end. Other compressions are left to the reader.
FileLayout inspect_bmp(const uchar* data, qint64 size)
{
    FileLayout layout;
    layout.complete = false;
    if (size < 26)
        return layout;
    const quint32 offset = le32_at(data + 10);
    const quint32 headerSize = le32_at(data + 14);
    qint64 width, height, bitsPerPixel;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = le16_at(data + 18);
        height = le16_at(data + 20);
        bitsPerPixel = le16_at(data + 24);
    } else {
        if (size < 34)
            return layout;
        width = qint32(le32_at(data + 18));
        height = qint32(le32_at(data + 22));
        bitsPerPixel = le16_at(data + 28);
        compression = le32_at(data + 30);
    }
    height = qAbs(height); // negative: rows stored top down
    if ((compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4)) {
        layout.complete = bmp_runs_complete(data, size, offset, height, int(bitsPerPixel));
        return layout;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || height == 0 || bitsPerPixel <= 0 || bitsPerPixel > 64) {
        layout.complete = true; // left to the reader
        return layout;
    }
    const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
    const qint64 lastRow = (width * bitsPerPixel + 7) / 8;
    const qint64 available = size - qint64(offset) - lastRow; // for all rows but the last
    layout.complete = available >= 0 && height - 1 <= available / stride;
    return layout;
}

// Reads the LZW codes of a GIF frame, LSB first, across its sub-blocks.
class GifCodeReader
{
public:
    GifCodeReader(const uchar* data, qint64 size, qint64 pos) : data(data), size(size), pos(pos) {}

    // The next code of `bits` bits, or -1 at the end of the frame's data.
    int next(int bits)
    {
        while (held < bits) {
            if (blockLeft == 0) {
                if (pos >= size || data[pos] == 0)
                    return -1;
                blockLeft = data[pos++];
            }
            if (pos >= size)
                return -1;
            buffer |= quint32(data[pos++]) << held;
            held += 8;
            --blockLeft;
        }
        const int code = int(buffer & ((1u << bits) - 1));
        buffer >>= bits;
        held -= bits;
        return code;
    }

private:
    const uchar* data;
    qint64 size;
    qint64 pos;
    int blockLeft = 0;
    quint32 buffer = 0;
    int held = 0;
};

// The first frame's LZW data must yield all of its pixels; the lengths of the
// dictionary's strings are enough to count them.
FileLayout inspect_gif(const uchar* data, qint64 size)
{
    FileLayout layout;
    layout.complete = false;
    if (size < 13)
        return layout;
    qint64 pos = 13;
    if (data[10] & 0x80)
        pos += 3 << ((data[10] & 7) + 1);
    while (pos < size && data[pos] == 0x21) { // extensions: label, then sub-blocks
        pos += 2;
        while (pos < size && data[pos] != 0)
            pos += data[pos] + 1;
        ++pos;
    }
    if (pos + 10 > size || data[pos] != 0x2c)
        return layout;
    const qint64 pixels = qint64(le16_at(data + pos + 5)) * le16_at(data + pos + 7);
    const uchar flags = data[pos + 9];
    pos += 10;
    if (flags & 0x80)
        pos += 3 << ((flags & 7) + 1);
    if (pos >= size)
        return layout;
    const int minimumBits = data[pos++];
    if (minimumBits < 1 || minimumBits > 11)
        return layout;

    const int clear = 1 << minimumBits;
    int lengths[4096];
    for (int i = 0; i < clear; ++i)
        lengths[i] = 1;
    GifCodeReader reader(data, size, pos);
    int bits = minimumBits + 1;
    int nextCode = clear + 2;
    int previous = -1;
    qint64 decoded = 0;
    while (decoded < pixels) {
        const int code = reader.next(bits);
        if (code < 0 || code == clear + 1)
            break;
        if (code == clear) {
            bits = minimumBits + 1;
            nextCode = clear + 2;
            previous = -1;
            continue;
        }
        if (code > nextCode || (code == nextCode && previous < 0))
            break; // corrupt: the reader stops here too
        const int length = code < nextCode ? lengths[code] : lengths[previous] + 1;
        if (previous >= 0 && nextCode < 4096) {
            lengths[nextCode] = lengths[previous] + 1;
            if (++nextCode == (1 << bits) && bits < 12)
                ++bits;
        }
        decoded += length;
        previous = code;
    }
    layout.complete = decoded >= pixels;
    return layout;
}

} // namespace

FileLayout inspect_file(const QByteArray& format, const uchar* data, qint64 size)
{
    if (format == "jpeg")
        return inspect_jpeg(data, size);
    if (format == "bmp")
        return inspect_bmp(data, size);
    if (format == "gif")
        return inspect_gif(data, size);
    return FileLayout();
}
