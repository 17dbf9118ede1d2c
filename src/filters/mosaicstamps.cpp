/*
 * Builds the shared tables of a brush shape once, then turns colours into stamps by table lookup.
 * The constructor renders probe brushes that together cover all 256 channel values, records what
 * each value becomes at each pixel, and splits every row into a left rim, a solid run and a right
 * rim. Only rim pixels keep their tables. Adding colours appends to the stamp arrays and may move
 * them, so it must not overlap with drawing.
 */
#include "mosaicstamps.h"

#include "createbrush.h"
#include "maskbits.h"
#include "runinbands.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// Each probe brush gives the tables three channel values at once.
constexpr int valuesPerProbe = 3;
// (256 + 2) / 3 = 86 probes. The last, probe 85, starts at 255, and its other two channels are
// capped to 255 as well.
constexpr int probeCount = (256 + valuesPerProbe - 1) / valuesPerProbe;

int probe_value(int probe, int channel)
{
    return std::min(255, probe * valuesPerProbe + channel);
}

// Rounds up to whole groups: 5 becomes 8, while 0 stays 0, so an empty rim takes no room.
int round_up(int pixels)
{
    return (pixels + MosaicStamps::group - 1) / MosaicStamps::group * MosaicStamps::group;
}

// The place of a rim's padding pixel among the brush's pixels: none.
constexpr size_t padding = ~size_t(0);

} // namespace

MosaicStamps::MosaicStamps(const MaskBits& shape, int size)
    : edge(2 * size)
{
    // Leaves the rows empty as well, so callers check isEmpty() before asking for a row.
    if (size <= 0 || shape.isEmpty())
        return;
    empty = false;
    const size_t pixels = size_t(edge) * size_t(edge);
    // values[p * 256 + v]: what channel value v becomes at pixel p.
    std::vector<quint8> values(pixels * 256);
    std::vector<quint8> alpha(pixels);
    std::atomic<bool> outOfMemory {false};
    // Bands of one probe, so the first argument alone names it. Each value belongs to one probe,
    // so no two bands write the same table byte.
    run_in_bands(probeCount, 1, [&](int probe, int) {
        const int red = probe_value(probe, 0);
        const int green = probe_value(probe, 1);
        const int blue = probe_value(probe, 2);
        const QImage brush = create_brush(shape, QColor(red, green, blue), size);
        if (brush.isNull()) {
            outOfMemory = true;
            return;
        }
        for (int y = 0; y < edge; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(brush.constScanLine(y));
            for (int x = 0; x < edge; ++x) {
                const size_t p = size_t(y) * size_t(edge) + size_t(x);
                quint8* value = values.data() + p * 256;
                value[red] = quint8(qRed(line[x]));
                value[green] = quint8(qGreen(line[x]));
                value[blue] = quint8(qBlue(line[x]));
                // Alpha follows from the shape and not the colour, so one probe supplies it.
                if (probe == 0)
                    alpha[p] = quint8(qAlpha(line[x]));
            }
        }
    }, ProgressCallback());
    if (outOfMemory)
        throw std::bad_alloc();

    // A pixel is solid when all 256 values pass through unchanged; the stamp's colour can then be
    // stored there without blending.
    const auto solid = [&](size_t p) {
        const quint8* value = values.data() + p * 256;
        for (int v = 0; v < 256; ++v)
            if (value[v] != v)
                return false;
        return true;
    };
    rows.resize(size_t(edge));
    std::vector<size_t> rimPixels;
    for (int y = 0; y < edge; ++y) {
        const size_t first = size_t(y) * size_t(edge);
        Row& row = rows[size_t(y)];
        row.end = edge;
        while (row.begin < row.end && alpha[first + size_t(row.begin)] == 0)
            ++row.begin;
        while (row.end > row.begin && alpha[first + size_t(row.end - 1)] == 0)
            --row.end;
        // Without a solid pixel both bounds end at row.end, and the whole row counts as left rim.
        // Solid pixels after a gap fall into the right rim, whose tables reproduce them too.
        row.solidBegin = row.begin;
        while (row.solidBegin < row.end && !solid(first + size_t(row.solidBegin)))
            ++row.solidBegin;
        row.solidEnd = row.solidBegin;
        while (row.solidEnd < row.end && solid(first + size_t(row.solidEnd)))
            ++row.solidEnd;
        // Each rim padded with transparent pixels to whole groups of four.
        const auto add_rim = [&](int begin, int end) {
            for (int x = begin; x < begin + round_up(end - begin); ++x)
                rimPixels.push_back(x < end ? first + size_t(x) : padding);
        };
        // Subtracting the start column lets x index directly: with 12 entries stored and begin =
        // 5, leftRim is 7 and column 5 finds entry 12. The result can be negative.
        row.leftRim = int(rimPixels.size()) - row.begin;
        add_rim(row.begin, row.solidBegin);
        row.rightRim = int(rimPixels.size()) - row.solidEnd;
        add_rim(row.solidEnd, row.end);
    }
    rimCount = rimPixels.size();
    // Padding entries keep these zeros, so they come out as transparent pixels in every colour.
    rimAlpha.assign(rimCount, 0);
    rimTables.assign(rimCount * 256, 0);
    for (size_t i = 0; i < rimCount; ++i) {
        if (rimPixels[i] == padding)
            continue;
        rimAlpha[i] = alpha[rimPixels[i]];
        std::copy_n(values.data() + rimPixels[i] * 256, 256, rimTables.data() + i * 256);
    }
}

void MosaicStamps::add(const std::vector<QRgb>& newColours)
{
    const size_t first = colours.size();
    colours.resize(first + newColours.size());
    // Sized before the bands start, so no write moves the array. With 2 stamps present and
    // rimCount 40, newColours[3] becomes stamp 5 and fills entries 200 to 239.
    rims.resize(colours.size() * rimCount);
    run_in_bands(int(newColours.size()), 64, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const QRgb colour = newColours[size_t(i)];
            const size_t stamp = first + size_t(i);
            colours[stamp] = 0xff000000u | (colour & 0xffffffu);
            quint32* rim = rims.data() + stamp * rimCount;
            for (size_t r = 0; r < rimCount; ++r) {
                const quint8* value = rimTables.data() + r * 256;
                rim[r] = quint32(rimAlpha[r]) << 24 | quint32(value[qRed(colour)]) << 16
                    | quint32(value[qGreen(colour)]) << 8 | value[qBlue(colour)];
            }
        }
    }, ProgressCallback());
}
