#include "inspectjpeg.h"

#include "bytewindow.h"

#include <algorithm>
#include <array>

namespace {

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

} // namespace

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
