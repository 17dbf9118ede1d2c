#include "placestamps.h"

#include "runinbands.h"
#include "stamprandoms.h"

#include <QImage>

#include <algorithm>
#include <utility>

namespace {

constexpr int keyCount = 1 << 15;

// A stamp centre for an image of `area`, reaching up to `size` pixels beyond
// every edge, from two random numbers: `x` first, then `y`.
QPoint rand_point(int size, const QSize& area, int x, int y)
{
    return QPoint(x % (area.width() + 2 * size) - size, y % (area.height() + 2 * size) - size);
}

// The nearest pixel of an image of `area` (not empty).
QPoint clamp_pos(const QPoint& point, const QSize& area)
{
    return QPoint(std::min(std::max(point.x(), 0), area.width() - 1),
                  std::min(std::max(point.y(), 0), area.height() - 1));
}

// Stamp cache key: 5 bits per colour channel.
int stamp_key(QRgb colour)
{
    const quint32 key = colour & 0xf8f8f8u;
    return int(((key >> 9) & 0x7c00u) | ((key >> 6) & 0x03e0u) | ((key >> 3) & 0x001fu));
}

} // namespace

void place_stamps(const QImage& source, int size, StampRandoms& randoms, qint64 count, KeyedStamps& keyed,
                  std::vector<std::vector<PlacedStamp>>& placed, const std::function<bool(const QPoint&)>& keep)
{
    const QSize area = source.size();
    // Per part, the keys it meets first, with the colour of their first sample.
    using FirstOfKey = std::vector<std::pair<int, QRgb>>;
    // Parts small enough to follow the drawing closely.
    constexpr qint64 perPart = 4096;
    const int partCount = int((count + perPart - 1) / perPart);
    const int drawer = randoms.isDrawn() ? 0 : 1;
    auto firsts = std::vector<FirstOfKey>(size_t(partCount));
    placed.assign(size_t(partCount), std::vector<PlacedStamp>());
    run_in_bands(drawer + partCount, 1, [&](int band, int) {
        if (band < drawer) {
            randoms.draw();
            return;
        }
        FirstOfKey& first = firsts[size_t(band - drawer)];
        std::vector<PlacedStamp>& kept = placed[size_t(band - drawer)];
        std::vector<char> met(keyCount, 0);
        const qint64 partBegin = (band - drawer) * perPart;
        const qint64 partEnd = std::min(count, partBegin + perPart);
        const int* random = randoms.upTo(2 * partEnd);
        // The samples of a few stamps are fetched together: they lie anywhere
        // in the picture.
        constexpr int ahead = 16;
        QPoint centres[ahead];
        for (qint64 block = partBegin; block < partEnd; block += ahead) {
            const int blockCount = int(std::min<qint64>(ahead, partEnd - block));
            for (int j = 0; j < blockCount; ++j) {
                const qint64 i = block + j;
                centres[j] = rand_point(size, area, random[2 * i], random[2 * i + 1]);
                const QPoint sample = clamp_pos(centres[j], area);
                __builtin_prefetch(reinterpret_cast<const QRgb*>(source.constScanLine(sample.y())) + sample.x());
            }
            for (int j = 0; j < blockCount; ++j) {
                const QPoint sample = clamp_pos(centres[j], area);
                const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
                const int key = stamp_key(colour);
                if (!met[size_t(key)] && keyed.index[size_t(key)] < 0) {
                    met[size_t(key)] = 1;
                    first.emplace_back(key, colour);
                }
                const QPoint topLeft = centres[j] - QPoint(size, size);
                if (keep(topLeft))
                    kept.push_back({topLeft.x(), topLeft.y(), key});
            }
        }
    }, ProgressCallback());

    std::vector<QRgb> newColours;
    for (const FirstOfKey& first : firsts)
        for (const auto& [key, colour] : first)
            if (keyed.index[size_t(key)] < 0) {
                keyed.index[size_t(key)] = keyed.stamps.count() + int(newColours.size());
                newColours.push_back(colour);
            }
    keyed.stamps.add(newColours);

    run_in_bands(partCount, 1, [&](int p, int) {
        for (PlacedStamp& kept : placed[size_t(p)])
            kept.stamp = keyed.index[size_t(kept.stamp)];
    }, ProgressCallback());
}
