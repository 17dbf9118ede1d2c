#include "inspectfile.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The bytes of a random-access device, read through one window of at most
// windowSize bytes: walking a file of any size needs no more memory than that.
class ByteWindow
{
public:
    explicit ByteWindow(QIODevice* device) : device(device), fileSize(device->size()) {}

    qint64 size() const { return fileSize; }

    // The byte at `pos`, or -1 outside the file or when it cannot be read.
    int at(qint64 pos)
    {
        if (pos < start || pos >= start + window.size()) {
            if (pos < 0 || pos >= fileSize || !load(pos))
                return -1;
        }
        return uchar(window.at(pos - start));
    }

    // The first position at or after `from` and before `until` (at most the
    // file's size) that holds `value`; -1 when there is none.
    qint64 find(uchar value, qint64 from, qint64 until)
    {
        until = std::min(until, fileSize);
        while (from < until) {
            if (at(from) < 0)
                return -1;
            const qint64 offset = from - start;
            const qint64 length = std::min<qint64>(window.size() - offset, until - from);
            const char* base = window.constData() + offset;
            if (const void* found = std::memchr(base, value, size_t(length)))
                return from + (static_cast<const char*>(found) - base);
            from += length;
        }
        return -1;
    }

private:
    static constexpr qint64 windowSize = 64 * 1024;

    bool load(qint64 pos)
    {
        window.clear();
        start = pos;
        if (!device->seek(pos))
            return false;
        window = device->read(std::min(windowSize, fileSize - pos));
        return !window.isEmpty();
    }

    QIODevice* device;
    qint64 fileSize;
    qint64 start = 0;
    QByteArray window;
};

int le16_at(ByteWindow& bytes, qint64 pos)
{
    return bytes.at(pos) | (bytes.at(pos + 1) << 8);
}

quint32 le32_at(ByteWindow& bytes, qint64 pos)
{
    return quint32(le16_at(bytes, pos)) | (quint32(le16_at(bytes, pos + 2)) << 16);
}

int be16_at(ByteWindow& bytes, qint64 pos)
{
    return (bytes.at(pos) << 8) | bytes.at(pos + 1);
}

// --- JPEG --------------------------------------------------------------------

// Bytes of stray data tolerated between two segments (decoders skip them).
constexpr qint64 maxJpegGap = qint64(1) << 20;
// The most a block of 64 coefficients can take in a scan: every coefficient
// at the longest code (16 bits) with the most value bits (16), every byte
// stuffed; and room for a restart marker per block.
constexpr qint64 maxJpegBlockBytes = 64 * (16 + 16) / 8 * 2 + 2;

struct JpegComponent {
    int id = 0;
    int h = 1;
    int v = 1;
};

// A Huffman table in the form of the JPEG standard's decoding procedure
// (F.2.2.3): the largest code of each length and where its values start.
struct HuffmanTable {
    bool defined = false;
    std::array<int, 17> maxCode{};
    std::array<int, 17> valueOffset{};
    std::array<uchar, 256> values{};
};

struct JpegFrame {
    bool found = false;
    // Baseline or extended sequential, Huffman-coded: the only kind whose
    // last scan is walked when the end marker is missing.
    bool sequentialHuffman = false;
    qint64 width = 0;
    qint64 height = 0;
    QList<JpegComponent> components;
    int maxH = 1;
    int maxV = 1;
};

struct JpegScan {
    // Index into the frame's components, and each one's DC and AC table.
    QList<int> components;
    QList<int> dcTables;
    QList<int> acTables;
};

// The MCUs of `scan` and the blocks in each.
void scan_geometry(const JpegFrame& frame, const JpegScan& scan, qint64* mcus, int* blocksPerMcu)
{
    const auto up = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
    if (scan.components.size() == 1) {
        const JpegComponent& c = frame.components.at(scan.components.first());
        *mcus = up(up(frame.width * c.h, frame.maxH), 8) * up(up(frame.height * c.v, frame.maxV), 8);
        *blocksPerMcu = 1;
        return;
    }
    *mcus = up(frame.width, 8 * frame.maxH) * up(frame.height, 8 * frame.maxV);
    *blocksPerMcu = 0;
    for (int index : scan.components)
        *blocksPerMcu += frame.components.at(index).h * frame.components.at(index).v;
}

// Reads entropy-coded bits, most significant first, from `pos` to `end`,
// undoing the stuffing of 0xff bytes.
class JpegBitReader
{
public:
    JpegBitReader(ByteWindow& bytes, qint64 pos, qint64 end) : bytes(bytes), pos(pos), end(end) {}

    // The next `count` bits (at most 16) as a number, or -1 past the data.
    int bits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (held == 0) {
                if (pos >= end)
                    return -1;
                current = bytes.at(pos++);
                if (current == 0xff && pos < end && bytes.at(pos) == 0x00)
                    ++pos;
                else if (current == 0xff || current < 0)
                    return -1; // a marker: the data ends here
                held = 8;
            }
            --held;
            value = (value << 1) | ((current >> held) & 1);
        }
        return value;
    }

    // The value of the next code of `table`, or -1.
    int decode(const HuffmanTable& table)
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length) {
            const int bit = bits(1);
            if (bit < 0)
                return -1;
            code = (code << 1) | bit;
            if (code <= table.maxCode[length])
                return table.values[uchar(table.valueOffset[length] + code)];
        }
        return -1;
    }

private:
    ByteWindow& bytes;
    qint64 pos;
    qint64 end;
    int current = 0;
    int held = 0;
};

bool scan_tables_defined(const JpegScan& scan, const std::array<HuffmanTable, 8>& tables)
{
    for (int i = 0; i < scan.components.size(); ++i)
        if (!tables[scan.dcTables.at(i)].defined || !tables[4 + scan.acTables.at(i)].defined)
            return false;
    return true;
}

// Whether the data from `pos` to `end` holds `mcus` MCUs of a sequential scan.
bool sequential_scan_holds(ByteWindow& bytes, qint64 pos, qint64 end, const JpegFrame& frame,
                           const JpegScan& scan, const std::array<HuffmanTable, 8>& tables,
                           qint64 mcus)
{
    QList<int> blockTables; // per block of an MCU: the index of its DC table
    for (int i = 0; i < scan.components.size(); ++i) {
        const JpegComponent& c = frame.components.at(scan.components.at(i));
        const int blocks = scan.components.size() == 1 ? 1 : c.h * c.v;
        for (int b = 0; b < blocks; ++b)
            blockTables.append(i);
    }
    JpegBitReader reader(bytes, pos, end);
    for (qint64 mcu = 0; mcu < mcus; ++mcu) {
        for (int i : blockTables) {
            const HuffmanTable& dc = tables[scan.dcTables.at(i)];
            const HuffmanTable& ac = tables[4 + scan.acTables.at(i)];
            const int size = reader.decode(dc);
            if (size < 0 || size > 16 || reader.bits(size) < 0)
                return false;
            for (int k = 1; k < 64; ++k) {
                const int symbol = reader.decode(ac);
                if (symbol < 0)
                    return false;
                const int run = symbol >> 4;
                const int bits = symbol & 15;
                if (bits == 0) {
                    if (run != 15)
                        break; // end of block
                    k += 15;
                    continue;
                }
                k += run;
                if (reader.bits(bits) < 0)
                    return false;
            }
        }
    }
    return true;
}

bool read_huffman_tables(ByteWindow& bytes, qint64 pos, qint64 end, std::array<HuffmanTable, 8>* tables)
{
    while (pos < end) {
        const int info = bytes.at(pos++);
        if (info < 0 || (info >> 4) > 1 || (info & 15) > 3)
            return false;
        HuffmanTable& table = (*tables)[(info >> 4) * 4 + (info & 15)];
        std::array<int, 17> counts{};
        int total = 0;
        for (int length = 1; length <= 16; ++length) {
            counts[length] = bytes.at(pos++);
            if (counts[length] < 0)
                return false;
            total += counts[length];
        }
        if (total > 256 || pos + total > end)
            return false;
        int code = 0;
        int index = 0;
        for (int length = 1; length <= 16; ++length) {
            table.valueOffset[length] = index - code;
            code += counts[length];
            index += counts[length];
            table.maxCode[length] = counts[length] ? code - 1 : -1;
            code <<= 1;
        }
        for (int i = 0; i < total; ++i)
            table.values[i] = uchar(bytes.at(pos++));
        table.defined = true;
    }
    return true;
}

bool read_frame(ByteWindow& bytes, qint64 pos, qint64 end, int marker, JpegFrame* frame)
{
    if (end - pos < 6)
        return false;
    frame->found = true;
    frame->sequentialHuffman = marker == 0xc0 || marker == 0xc1;
    frame->height = be16_at(bytes, pos + 1);
    frame->width = be16_at(bytes, pos + 3);
    const int count = bytes.at(pos + 5);
    if (count <= 0 || end - pos < 6 + 3 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const qint64 at = pos + 6 + 3 * i;
        JpegComponent c;
        c.id = bytes.at(at);
        c.h = std::max(1, bytes.at(at + 1) >> 4);
        c.v = std::max(1, bytes.at(at + 1) & 15);
        frame->maxH = std::max(frame->maxH, c.h);
        frame->maxV = std::max(frame->maxV, c.v);
        frame->components.append(c);
    }
    return frame->width > 0 && frame->height > 0;
}

// The scan header at `pos`; false when it names components the frame lacks.
bool read_scan(ByteWindow& bytes, qint64 pos, qint64 end, const JpegFrame& frame, JpegScan* scan)
{
    const int count = bytes.at(pos);
    if (count <= 0 || end - pos < 1 + 2 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const int id = bytes.at(pos + 1 + 2 * i);
        const int tables = bytes.at(pos + 2 + 2 * i);
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [id](const JpegComponent& c) { return c.id == id; });
        if (c == frame.components.end() || tables < 0)
            return false;
        scan->components.append(int(c - frame.components.begin()));
        scan->dcTables.append((tables >> 4) & 3);
        scan->acTables.append(tables & 3);
    }
    return true;
}

// Segments from SOI to EOI; each scan's entropy-coded data runs to the next
// marker other than a stuffed 0xff00 or a restart marker. The data of a scan
// is searched no further than its blocks can reach, the gaps between
// segments no further than maxJpegGap.
FileLayout inspect_jpeg(ByteWindow& bytes)
{
    FileLayout layout;
    layout.complete = false;
    const qint64 size = bytes.size();
    JpegFrame frame;
    std::array<HuffmanTable, 8> tables; // DC 0 to 3, then AC 0 to 3
    bool tablesRead = true; // every table segment so far could be read
    int restartInterval = 0;
    QList<int> scanned; // frame components that some scan has covered
    qint64 pos = 2;
    while (pos < size) {
        const qint64 found = bytes.find(0xff, pos, pos + maxJpegGap);
        if (found < 0) {
            layout.oversized = size - pos > maxJpegGap;
            return layout;
        }
        pos = found;
        while (pos < size && bytes.at(pos) == 0xff)
            ++pos; // fill bytes
        if (pos >= size)
            return layout;
        const int marker = bytes.at(pos++);
        if (marker == 0xd9) {
            layout.complete = true;
            return layout;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a segment
        if (pos + 2 > size)
            return layout;
        const int length = be16_at(bytes, pos);
        if (length < 2)
            return layout;
        const qint64 body = pos + 2;
        pos += length;
        if (pos > size)
            return layout;
        if (marker == 0xc4) {
            tablesRead = read_huffman_tables(bytes, body, pos, &tables) && tablesRead;
            continue;
        }
        if (marker == 0xdd && length == 4) {
            restartInterval = be16_at(bytes, body);
            continue;
        }
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            if (!read_frame(bytes, body, pos, marker, &frame))
                frame = JpegFrame();
            continue;
        }
        if (marker != 0xda)
            continue;
        ++layout.scans;
        JpegScan scan;
        const bool known = frame.found && read_scan(bytes, body, pos, frame, &scan);
        qint64 mcus = 0;
        int blocksPerMcu = 1;
        if (known)
            scan_geometry(frame, scan, &mcus, &blocksPerMcu);
        for (int c : scan.components)
            if (!scanned.contains(c))
                scanned.append(c);
        if (!known)
            return layout; // a scan the decoder cannot place
        // The file ends inside this scan: complete when the scan holds every
        // MCU, walked from the last restart marker, and no component is missing.
        qint64 lastRestart = pos;
        qint64 restarts = 0;
        const auto endsComplete = [&] {
            const qint64 left = restartInterval ? mcus - restarts * restartInterval : mcus;
            return frame.sequentialHuffman && tablesRead && scanned.size() == frame.components.size()
                && (restartInterval ? left > 0 && left <= restartInterval : restarts == 0)
                && scan_tables_defined(scan, tables)
                && sequential_scan_holds(bytes, lastRestart, size, frame, scan, tables, left);
        };
        const qint64 limit = pos + mcus * blocksPerMcu * maxJpegBlockBytes + 1024;
        for (;;) {
            const qint64 next = bytes.find(0xff, pos, limit);
            if (next < 0 || next + 1 >= size) { // none, or a last lone 0xff
                if (next < 0 && limit < size)
                    layout.oversized = true;
                else
                    layout.complete = endsComplete();
                return layout;
            }
            pos = next;
            const int after = bytes.at(pos + 1);
            if (after != 0x00 && (after < 0xd0 || after > 0xd7))
                break;
            pos += 2;
            if (after != 0x00) {
                ++restarts;
                lastRestart = pos;
            }
        }
    }
    return layout;
}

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
