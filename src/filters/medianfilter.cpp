#include "medianfilter.h"

#include "runinbands.h"
#include "vectorclones.h"
#include "writablerows.h"

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cstring>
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
constexpr int groups = 16;     // of 16 values each
constexpr int stripeWidth = 128; // columns of a tile

// Counts of the 256 values of one channel and of their 16 groups of 16; at
// most (2 * 50 + 1)² = 10201 values.
struct Histogram
{
    quint16 coarse[groups];
    quint16 fine[256];
};

// Sixteen counts in one vector, and what the search for a rank needs of them.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef quint16 Counts __attribute__((vector_size(32)));
typedef qint16 Flags __attribute__((vector_size(32)));

// `counts` with every lane moved `by` lanes up, zeros coming in.
template <int by>
PINTAMO_VECTOR_STEP Counts moved_up(Counts counts)
{
    constexpr auto lane = [](int i) { return quint16(i < by ? 0 : 16 + i - by); };
    return __builtin_shuffle(Counts {}, counts,
                             Counts {lane(0), lane(1), lane(2), lane(3), lane(4), lane(5), lane(6), lane(7), lane(8),
                                     lane(9), lane(10), lane(11), lane(12), lane(13), lane(14), lane(15)});
}

// The first of the 16 counts at which the running sum from `seen` reaches
// `rank` (there is one), `seen` moved past the counts before it; without
// a branch, for the branch of a search mispredicts where it ends.
PINTAMO_VECTOR_STEP int lane_of_rank(const quint16* from, int rank, int& seen)
{
    Counts sums;
    std::memcpy(&sums, from, sizeof(sums));
    sums += moved_up<1>(sums);
    sums += moved_up<2>(sums);
    sums += moved_up<4>(sums);
    sums += moved_up<8>(sums);
    // The lanes whose sum falls short of the rank are the first ones.
    Counts below = Counts(reinterpret_cast<Flags&>(sums) < Flags {} + qint16(rank - seen)) & 1;
    below += moved_up<1>(below);
    below += moved_up<2>(below);
    below += moved_up<4>(below);
    below += moved_up<8>(below);
    const int lane = below[15];
    seen += lane > 0 ? sums[lane - 1] : 0;
    return lane;
}

// The counts of the 16 values of group `group`, `from` added.
inline void add_group(quint16* to, const Histogram& from, int group)
{
    const quint16* counts = from.fine + group * 16;
    for (int i = 0; i < 16; ++i)
        to[i] = quint16(to[i] + counts[i]);
}

// The square around the current pixel, one channel: the coarse counts kept
// for every pixel, each group's fine counts brought up to date only when the
// median falls in that group (Perreault and Hébert), so that a pixel costs
// little more than its coarse counts when the median moves little.
struct Square
{
    quint16 coarse[groups];
    quint16 fine[256];
    // The pixel each group's fine counts are those of; far behind for none.
    int countedAt[groups];
};

// The rows top..bottom - 1 of columns left..right - 1 of the median of
// `source` for `radius` into `rows`. `columns` is scratch.
PINTAMO_VECTOR_CLONES void median_tile(const QImage& source, const WritableRows& rows, int radius, int top,
                                       int bottom, int left, int right, std::vector<Histogram>& columns)
{
    const int width = source.width();
    const int height = source.height();
    const int diameter = 2 * radius + 1;
    // Per column x - radius .. x + radius of the tile and channel, the
    // histogram of rows y - radius .. y + radius; the border repeated.
    const int span = right - left + 2 * radius;
    columns.assign(size_t(span) * channels, Histogram {});
    std::vector<int> sourceColumns(static_cast<size_t>(span));
    for (int i = 0; i < span; ++i)
        sourceColumns[size_t(i)] = std::clamp(left - radius + i, 0, width - 1);
    const auto countRow = [&](int y, int by) {
        const auto* line = reinterpret_cast<const quint32*>(source.constScanLine(std::clamp(y, 0, height - 1)));
        Histogram* column = columns.data();
        for (int i = 0; i < span; ++i, column += channels) {
            const quint32 pixel = line[sourceColumns[size_t(i)]];
            for (int c = 0; c < channels; ++c) {
                const int value = int((pixel >> (8 * c)) & 0xff);
                column[c].fine[value] = quint16(column[c].fine[value] + by);
                column[c].coarse[value >> 4] = quint16(column[c].coarse[value >> 4] + by);
            }
        }
    };
    for (int y = top - radius; y <= top + radius; ++y)
        countRow(y, 1);
    const int rank = (diameter * diameter + 1) / 2;
    const auto column = [&](int i, int c) -> const Histogram& { return columns[size_t(i) * channels + size_t(c)]; };
    Square squares[channels];
    for (int y = top; y < bottom; ++y) {
        if (y > top) {
            countRow(y - radius - 1, -1);
            countRow(y + radius, 1);
        }
        for (int c = 0; c < channels; ++c) {
            Square& square = squares[c];
            std::fill(std::begin(square.coarse), std::end(square.coarse), quint16(0));
            for (int i = 0; i < diameter; ++i)
                for (int g = 0; g < groups; ++g)
                    square.coarse[g] = quint16(square.coarse[g] + column(i, c).coarse[g]);
            std::fill(std::begin(square.countedAt), std::end(square.countedAt), left - diameter);
        }
        quint32* out = rows[y];
        for (int x = left; x < right; ++x) {
            // The square's columns are first .. first + 2 radius.
            const int first = x - left;
            quint32 value = 0;
            for (int c = 0; c < channels; ++c) {
                Square& square = squares[c];
                if (x > left) {
                    const Histogram& entering = column(first + 2 * radius, c);
                    const Histogram& leaving = column(first - 1, c);
                    for (int g = 0; g < groups; ++g)
                        square.coarse[g] = quint16(square.coarse[g] + entering.coarse[g] - leaving.coarse[g]);
                }
                int seen = 0;
                const int group = lane_of_rank(square.coarse, rank, seen);
                quint16* fine = square.fine + group * 16;
                const int behind = x - square.countedAt[group];
                if (2 * behind > diameter) {
                    std::fill(fine, fine + 16, quint16(0));
                    for (int i = first; i < first + diameter; ++i)
                        add_group(fine, column(i, c), group);
                } else {
                    for (int at = x - behind + 1; at <= x; ++at) {
                        const quint16* entering = column(at - left + 2 * radius, c).fine + group * 16;
                        const quint16* leaving = column(at - left - 1, c).fine + group * 16;
                        for (int i = 0; i < 16; ++i)
                            fine[i] = quint16(fine[i] + entering[i] - leaving[i]);
                    }
                }
                square.countedAt[group] = x;
                const int level = lane_of_rank(fine, rank, seen);
                value |= quint32(group * 16 + level) << (8 * c);
            }
            out[x] = value;
        }
    }
}

// Rows per band of tiles: tall enough that counting the 2 radius + 1 rows a
// tile starts with is a small part of its work.
int band_height(int radius)
{
    return std::max(32, 4 * radius);
}

struct Tiles
{
    int bandRows;
    int bands;
    int stripes;
};

Tiles tiles_of(const QSize& area, int radius)
{
    const int bandRows = band_height(radius);
    return {bandRows, (area.height() + bandRows - 1) / bandRows, (area.width() + stripeWidth - 1) / stripeWidth};
}

} // namespace

MedianFilter::MedianFilter(QObject* parent)
    : Filter(median, parent)
{
}

MedianFilter::~MedianFilter() = default;

int MedianFilter::stepCount(const QSize& area, const FilterSettings& settings) const
{
    const Tiles tiles = tiles_of(area, std::clamp(settings.integer(0), 1, 50));
    return tiles.bands * tiles.stripes - 1;
}

bool MedianFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                         const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const int radius = std::clamp(settings.integer(0), 1, 50);
    const int width = source.width();
    const int height = source.height();
    // Tiles of a band of rows and a stripe of columns, so that the column
    // histograms of a tile stay in the core's own cache; a step is a tile.
    const Tiles tiles = tiles_of(source.size(), radius);
    const WritableRows rows(result);
    return run_in_bands(tiles.bands * tiles.stripes, 1, [&](int begin, int end) {
        std::vector<Histogram> columns;
        for (int tile = begin; tile < end; ++tile) {
            const int top = tile / tiles.stripes * tiles.bandRows;
            const int left = tile % tiles.stripes * stripeWidth;
            median_tile(source, rows, radius, top, std::min(top + tiles.bandRows, height), left,
                        std::min(left + stripeWidth, width), columns);
        }
    }, progress);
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
