#include "inspectfile.h"

#include "bytewindow.h"
#include "inspectjpeg.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// RLE8 and RLE4 BMP data from `pos`: the codes must reach the end-of-bitmap
// code or the end of the last row.
bool bmp_runs_complete(ByteWindow& bytes, qint64 pos, qint64 height, int bitsPerPixel)
{
    const qint64 size = bytes.size();
    qint64 rows = 0;
    while (pos + 1 < size) {
        const int count = bytes.at(pos);
        const int code = bytes.at(pos + 1);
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
            rows += bytes.at(pos + 1);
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
FileLayout inspect_bmp(ByteWindow& bytes)
{
    const qint64 size = bytes.size();
    FileLayout layout;
    layout.complete = false;
    if (size < 26)
        return layout;
    const quint32 offset = le32_at(bytes, 10);
    const quint32 headerSize = le32_at(bytes, 14);
    qint64 width, height, bitsPerPixel;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = le16_at(bytes, 18);
        height = le16_at(bytes, 20);
        bitsPerPixel = le16_at(bytes, 24);
    } else {
        if (size < 34)
            return layout;
        width = qint32(le32_at(bytes, 18));
        height = qint32(le32_at(bytes, 22));
        bitsPerPixel = le16_at(bytes, 28);
        compression = le32_at(bytes, 30);
    }
    height = qAbs(height); // negative: rows stored top down
    if ((compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4)) {
        layout.complete = bmp_runs_complete(bytes, offset, height, int(bitsPerPixel));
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
    GifCodeReader(ByteWindow& bytes, qint64 pos) : bytes(bytes), pos(pos) {}

    // The next code of `bits` bits, or -1 at the end of the frame's data.
    int next(int bits)
    {
        while (held < bits) {
            if (blockLeft == 0) {
                const int length = bytes.at(pos++);
                if (length <= 0)
                    return -1;
                blockLeft = length;
            }
            const int byte = bytes.at(pos++);
            if (byte < 0)
                return -1;
            buffer |= quint32(byte) << held;
            held += 8;
            --blockLeft;
        }
        const int code = int(buffer & ((1u << bits) - 1));
        buffer >>= bits;
        held -= bits;
        return code;
    }

private:
    ByteWindow& bytes;
    qint64 pos;
    int blockLeft = 0;
    quint32 buffer = 0;
    int held = 0;
};

// The first frame's LZW data must yield all of its pixels; the lengths of the
// dictionary's strings are enough to count them.
FileLayout inspect_gif(ByteWindow& bytes)
{
    const qint64 size = bytes.size();
    FileLayout layout;
    layout.complete = false;
    if (size < 13)
        return layout;
    qint64 pos = 13;
    const int screenFlags = bytes.at(10);
    if (screenFlags & 0x80)
        pos += 3 << ((screenFlags & 7) + 1);
    while (bytes.at(pos) == 0x21) { // extensions: label, then sub-blocks
        pos += 2;
        for (int length = bytes.at(pos); length > 0; length = bytes.at(pos))
            pos += length + 1;
        ++pos;
    }
    if (pos + 10 > size || bytes.at(pos) != 0x2c)
        return layout;
    const qint64 pixels = qint64(le16_at(bytes, pos + 5)) * le16_at(bytes, pos + 7);
    const int flags = bytes.at(pos + 9);
    pos += 10;
    if (flags & 0x80)
        pos += 3 << ((flags & 7) + 1);
    if (pos >= size)
        return layout;
    const int minimumBits = bytes.at(pos++);
    if (minimumBits < 1 || minimumBits > 11)
        return layout;

    const int clear = 1 << minimumBits;
    int lengths[4096];
    for (int i = 0; i < clear; ++i)
        lengths[i] = 1;
    GifCodeReader reader(bytes, pos);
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

// --- PNG ---------------------------------------------------------------------

quint32 be32_at(ByteWindow& bytes, qint64 pos)
{
    return (quint32(be16_at(bytes, pos)) << 16) | quint32(be16_at(bytes, pos + 2));
}

bool chunk_type_is(ByteWindow& bytes, qint64 pos, const char* type)
{
    for (int i = 0; i < 4; ++i)
        if (bytes.at(pos + 4 + i) != uchar(type[i]))
            return false;
    return true;
}

// The chunks before the image data, for a 16-bit RGB file's colour key.
FileLayout inspect_png(ByteWindow& bytes)
{
    FileLayout layout;
    const qint64 header = 8; // after the signature
    if (!chunk_type_is(bytes, header, "IHDR") || bytes.at(header + 16) != 16 || bytes.at(header + 17) != 2)
        return layout;
    for (qint64 pos = header; pos + 12 <= bytes.size();) {
        const qint64 length = be32_at(bytes, pos);
        if (chunk_type_is(bytes, pos, "IDAT") || chunk_type_is(bytes, pos, "IEND"))
            break;
        if (chunk_type_is(bytes, pos, "tRNS") && length == 6 && pos + 18 <= bytes.size()) {
            layout.hasColourKey = true;
            for (int i = 0; i < 3; ++i)
                layout.colourKey[i] = quint16(be16_at(bytes, pos + 8 + 2 * i));
            layout.keyStart = pos;
            layout.keyEnd = pos + 12 + length;
        }
        pos += 12 + length;
    }
    return layout;
}

} // namespace

FileLayout inspect_file(const QByteArray& format, QIODevice* device)
{
    ByteWindow bytes(device);
    if (format == "jpeg")
        return inspect_jpeg(bytes);
    if (format == "bmp")
        return inspect_bmp(bytes);
    if (format == "gif")
        return inspect_gif(bytes);
    if (format == "png")
        return inspect_png(bytes);
    return FileLayout();
}
