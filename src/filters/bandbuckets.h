#pragma once

#include "runinbands.h"
#include "threadcount.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Items sorted into bands of rows, keeping their order within each band: the
// items of band b are at(begin(b)) .. at(end(b) - 1). An item that reaches
// several bands is in each of them.
template <typename Item>
class BandBuckets
{
public:
    // Sorts `items` into `bandCount` bands, on all threads: bands(item, add)
    // calls add(band) once for every band `item` reaches, and is called
    // concurrently.
    template <typename Bands>
    void fill(const std::vector<Item>& items, int bandCount, const Bands& bands)
    {
        const qint64 total = qint64(items.size());
        const int parts = int(std::clamp<qint64>(total / 8192, 1, thread_count()));
        const qint64 perPart = (total + parts - 1) / parts;
        // counts[part * bandCount + band]: first the part's items per band,
        // then where the part's items of the band go.
        std::vector<qint64> counts(size_t(parts) * size_t(bandCount), 0);
        const auto each_item = [&](int part, auto&& use) {
            const qint64 end = std::min(total, (part + 1) * perPart);
            for (qint64 i = part * perPart; i < end; ++i)
                bands(items[size_t(i)],
                      [&](int b) { use(items[size_t(i)], size_t(part) * size_t(bandCount) + size_t(b)); });
        };
        run_in_bands(parts, 1, [&](int part, int) {
            each_item(part, [&](const Item&, size_t slot) { ++counts[slot]; });
        }, FilterProgress());
        starts.assign(size_t(bandCount) + 1, 0);
        qint64 next = 0;
        for (int b = 0; b < bandCount; ++b) {
            starts[size_t(b)] = next;
            for (int part = 0; part < parts; ++part) {
                qint64& count = counts[size_t(part) * size_t(bandCount) + size_t(b)];
                const qint64 partCount = count;
                count = next;
                next += partCount;
            }
        }
        starts[size_t(bandCount)] = next;
        sorted.resize(size_t(next));
        run_in_bands(parts, 1, [&](int part, int) {
            each_item(part, [&](const Item& item, size_t slot) { sorted[size_t(counts[slot]++)] = item; });
        }, FilterProgress());
    }

    qint64 begin(int band) const { return starts[size_t(band)]; }
    qint64 end(int band) const { return starts[size_t(band) + 1]; }
    const Item& at(qint64 i) const { return sorted[size_t(i)]; }

private:
    std::vector<qint64> starts;
    std::vector<Item> sorted;
};
