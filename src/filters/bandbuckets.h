#pragma once

#include "runinbands.h"

#include <QtGlobal>

#include <memory>
#include <type_traits>
#include <vector>

// Items sorted into bands of rows, keeping their order within each band: the
// items of band b are at(begin(b)) .. at(end(b) - 1). An item that reaches
// several bands is in each of them.
template <typename Item>
class BandBuckets
{
    // The sorted items are written once each, into memory never filled first.
    static_assert(std::is_trivial_v<Item>);

public:
    // Sorts the items of `parts`, taken part after part, into `bandCount`
    // bands, a part on each thread: bands(item, add) calls add(band) once for
    // every band `item` reaches, and is called concurrently.
    template <typename Bands>
    void fill(const std::vector<std::vector<Item>>& parts, int bandCount, const Bands& bands)
    {
        const int partCount = int(parts.size());
        // counts[part * bandCount + band]: first the part's items in the band,
        // then where the part's items of the band go.
        std::vector<qint64> counts(size_t(partCount) * size_t(bandCount), 0);
        const auto each_item = [&](int part, auto&& use) {
            for (const Item& item : parts[size_t(part)])
                bands(item, [&](int b) { use(item, size_t(part) * size_t(bandCount) + size_t(b)); });
        };
        run_in_bands(partCount, 1, [&](int part, int) {
            each_item(part, [&](const Item&, size_t slot) { ++counts[slot]; });
        }, ProgressCallback());
        starts.assign(size_t(bandCount) + 1, 0);
        qint64 next = 0;
        for (int b = 0; b < bandCount; ++b) {
            starts[size_t(b)] = next;
            for (int part = 0; part < partCount; ++part) {
                qint64& count = counts[size_t(part) * size_t(bandCount) + size_t(b)];
                const qint64 partCount = count;
                count = next;
                next += partCount;
            }
        }
        starts[size_t(bandCount)] = next;
        sorted.reset(new Item[size_t(next)]);
        run_in_bands(partCount, 1, [&](int part, int) {
            each_item(part, [&](const Item& item, size_t slot) { sorted[size_t(counts[slot]++)] = item; });
        }, ProgressCallback());
    }

    qint64 begin(int band) const { return starts[size_t(band)]; }
    qint64 end(int band) const { return starts[size_t(band) + 1]; }
    const Item& at(qint64 i) const { return sorted[size_t(i)]; }

private:
    std::vector<qint64> starts;
    std::unique_ptr<Item[]> sorted;
};
