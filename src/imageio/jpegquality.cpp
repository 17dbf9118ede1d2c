#include "jpegquality.h"

#include "bytewindow.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace {

using Table = std::array<int, 64>;

// The example luminance table of the JPEG standard, in the zigzag order the
// file stores it in, that the IJG library scales by its quality setting.
constexpr Table luminanceBase = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49,
    35, 37, 29, 40, 58, 51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
// An entry of `base` as the IJG library scales it for `quality`, limited to
// baseline's 8 bits.
int scaled_entry(int base, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    return std::clamp((base * scale + 50) / 100, 1, 255);
}

int table_distance(const Table& table, const Table& base, int quality)
{
    int distance = 0;
    for (int i = 0; i < 64; ++i)
        distance += std::abs(table[size_t(i)] - scaled_entry(base[size_t(i)], quality));
    return distance;
}

} // namespace

int jpeg_quality(QIODevice* device)
{
    ByteWindow bytes(device);
    if (bytes.at(0) != 0xff || bytes.at(1) != 0xd8)
        return -1;
    std::array<Table, 4> tables{};
    std::array<bool, 4> defined{};
    qint64 pos = 2;
    // Segments follow one another up to the first scan (0xda) or the end.
    while (pos + 4 <= bytes.size() && bytes.at(pos) == 0xff) {
        const int marker = bytes.at(pos + 1);
        if (marker == 0xff) {
            ++pos; // a fill byte
            continue;
        }
        if (marker == 0xda || marker == 0xd9)
            break;
        const int length = be16_at(bytes, pos + 2);
        if (length < 2)
            break;
        const qint64 end = pos + 2 + length;
        if (end > bytes.size())
            break; // cut off: its tables are not whole
        if (marker == 0xdb) {
            for (qint64 at = pos + 4; at < end;) {
                const int head = bytes.at(at++);
                const int id = head & 15;
                const bool wide = head >> 4;
                if (head < 0 || id > 3 || at + (wide ? 128 : 64) > end)
                    break;
                for (int i = 0; i < 64; ++i, at += wide ? 2 : 1)
                    tables[size_t(id)][size_t(i)] = wide ? be16_at(bytes, at) : bytes.at(at);
                defined[size_t(id)] = true;
            }
        }
        pos = end;
    }
    if (!defined[0])
        return -1;
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        const int distance = table_distance(tables[0], luminanceBase, quality);
        if (distance < bestDistance) {
            best = quality;
            bestDistance = distance;
        }
    }
    return best;
}

int jpeg_quality(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return jpeg_quality(&file);
}
