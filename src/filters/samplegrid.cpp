/*
 * Chooses which image pixels a preview looks at and copies them out. Columns and rows are picked
 * independently, as lists of image coordinates, so a sample is any pairing of the two. whole() and
 * forView() build the lists, band() cuts a run of rows out of them, and gather() reads the pixels
 * they name.
 */
#include "samplegrid.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<int> every_position(int first, int count)
{
    std::vector<int> positions(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        positions[size_t(i)] = first + i;
    return positions;
}

// `samples` positions spread over first .. first + extent - 1, each in the
// middle of its share.
std::vector<int> spread_positions(int first, int extent, int samples)
{
    std::vector<int> positions(size_t(std::max(samples, 0)));
    // Ten pixels in 4 samples give offsets 1, 3, 6 and 8. The numerator stays below 2 * samples *
    // extent, so no position reaches the end, and 64 bits keep the product from overflowing.
    for (int i = 0; i < samples; ++i)
        positions[size_t(i)] = first + int((2 * qint64(i) + 1) * extent / (2 * qint64(samples)));
    return positions;
}

} // namespace

SampleGrid SampleGrid::whole(const QRect& area)
{
    return {area, every_position(area.x(), area.width()), every_position(area.y(), area.height())};
}

SampleGrid SampleGrid::forView(const QRect& area, double zoom)
{
    // Written as a negation so that a NaN zoom also takes every pixel.
    if (!(zoom < 1.0) || area.isEmpty())
        return whole(area);
    const auto samples = [zoom](int extent) {
        // At least one sample remains however small the zoom, and never more than there are
        // pixels, which keeps the positions distinct.
        return std::clamp(int(std::ceil(extent * zoom)), 1, extent);
    };
    return {area, spread_positions(area.x(), area.width(), samples(area.width())),
            spread_positions(area.y(), area.height(), samples(area.height()))};
}

SampleGrid SampleGrid::band(int first, int count) const
{
    const auto begin = rows.begin() + first;
    // The area shrinks to the span from the band's first sampled row to its last, so `count` must
    // be at least 1.
    const QRect part(area.x(), *begin, area.width(), *(begin + count - 1) - *begin + 1);
    return {part, columns, std::vector<int>(begin, begin + count)};
}

QImage SampleGrid::gather(const QImage& source) const
{
    QImage samples(size(), QImage::Format_ARGB32_Premultiplied);
    if (samples.isNull())
        return samples;
    // Ascending, distinct columns have no gaps exactly when their span equals their number; each
    // row can then be copied as one block.
    const bool contiguous = !columns.empty() && columns.back() - columns.front() + 1 == int(columns.size());
    for (size_t j = 0; j < rows.size(); ++j) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(rows[j]));
        auto* out = reinterpret_cast<quint32*>(samples.scanLine(int(j)));
        if (contiguous) {
            std::copy_n(in + columns.front(), columns.size(), out);
            continue;
        }
        for (size_t i = 0; i < columns.size(); ++i)
            out[i] = in[columns[i]];
    }
    return samples;
}
