#include "medianfilter.h"

#include "runinbands.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace {

const Filter::Description median = {
    QT_TRANSLATE_NOOP("Filter", "Median"),
    "median",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Radius"), "radius", 1, 50, 2)},
    QT_TRANSLATE_NOOP("Filter", "Taking medians..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

constexpr int channels = 4;

// Counts of the 256 values (fine) and of the 16 groups of 16 (coarse) of one
// channel; at most (2 * 50 + 1)² = 10201 values.
struct Histogram
{
    quint16 fine[256];
    quint16 coarse[16];

    void add(const Histogram& other)
    {
        for (int i = 0; i < 256; ++i)
            fine[i] += other.fine[i];
        for (int i = 0; i < 16; ++i)
            coarse[i] += other.coarse[i];
    }
    void subtract(const Histogram& other)
    {
        for (int i = 0; i < 256; ++i)
            fine[i] -= other.fine[i];
        for (int i = 0; i < 16; ++i)
            coarse[i] -= other.coarse[i];
    }
    void count(int value, int by)
    {
        fine[value] = quint16(fine[value] + by);
        coarse[value >> 4] = quint16(coarse[value >> 4] + by);
    }
    // The value with `rank` (1-based) values at or below it.
    int valueOfRank(int rank) const
    {
        int group = 0;
        int seen = 0;
        while (seen + coarse[group] < rank)
            seen += coarse[group++];
        int value = group * 16;
        while (seen + fine[value] < rank)
            seen += fine[value++];
        return value;
    }
};

// The rows begin..end of the median of `source` for `radius` into `rows`.
void median_band(const QImage& source, const WritableRows& rows, int radius, int begin, int end)
{
    const int width = source.width();
    const int height = source.height();
    // Per column and channel, the histogram of rows y - radius .. y + radius.
    std::vector<Histogram> columns(size_t(width) * channels, Histogram {});
    const auto countRow = [&](int y, int by) {
        const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(std::clamp(y, 0, height - 1)));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                columns[size_t(x) * channels + size_t(c)].count(int((line[x] >> (8 * c)) & 0xff), by);
    };
    for (int y = begin - radius; y <= begin + radius; ++y)
        countRow(y, 1);
    const int rank = ((2 * radius + 1) * (2 * radius + 1) + 1) / 2;
    Histogram square[channels];
    for (int y = begin; y < end; ++y) {
        if (y > begin) {
            countRow(y - radius - 1, -1);
            countRow(y + radius, 1);
        }
        for (int c = 0; c < channels; ++c) {
            square[c] = Histogram {};
            for (int x = -radius; x <= radius; ++x)
                square[c].add(columns[size_t(std::clamp(x, 0, width - 1)) * channels + size_t(c)]);
        }
        quint32* out = rows[y];
        for (int x = 0; x < width; ++x) {
            if (x > 0)
                for (int c = 0; c < channels; ++c) {
                    square[c].add(columns[size_t(std::min(x + radius, width - 1)) * channels + size_t(c)]);
                    square[c].subtract(columns[size_t(std::max(x - radius - 1, 0)) * channels + size_t(c)]);
                }
            quint32 value = 0;
            for (int c = 0; c < channels; ++c)
                value |= quint32(square[c].valueOfRank(rank)) << (8 * c);
            out[x] = value;
        }
    }
}

} // namespace

MedianFilter::MedianFilter(QObject* parent)
    : Filter(median, parent)
{
}

MedianFilter::~MedianFilter() = default;

bool MedianFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                         const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const int radius = std::clamp(settings.integer(0), 1, 50);
    const int height = source.height();
    // Tall bands: each starts by counting 2 radius + 1 rows.
    const int bandRows = std::max(4 * radius, (height + 2 * thread_count() - 1) / (2 * thread_count()));
    const WritableRows rows(result);
    return run_in_bands(height, bandRows, [&](int begin, int end) { median_band(source, rows, radius, begin, end); },
                        progress);
}

bool MedianFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                const FilterSettings& settings) const
{
    return applyAround(source, grid, result, settings, settings.integer(0));
}

bool MedianFilter::samplesRowsApart() const
{
    return false;
}
