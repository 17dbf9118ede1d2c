#pragma once

#include "sourceover.h"

#include <QRgb>

#include <algorithm>
#include <vector>

class MaskBits;

// The stamps of one mosaic run: the brush of one shape at one half-size in
// any number of colours, each equal pixel for pixel to
// create_brush(shape, colour, size).
//
// Such a brush is, in every channel of every pixel, one and the same function
// of the colour's value in that channel: the shape is filled with the opaque
// colour and scaled smoothly, and the scaling weighs each channel alike and on
// its own. So the stamps share their shape: a table per pixel of the soft
// rim, read off a few probe brushes, and the opaque run of each row, which is
// the colour itself. A stamp is its colour and its rim pixels, a small part of
// a whole brush, and is made without scaling anything.
class MosaicStamps
{
public:
    // The columns of a stamp row: not transparent in [begin, end), and
    // exactly the stamp's colour in [solidBegin, solidEnd) inside them.
    struct Row
    {
        int begin = 0;
        int end = 0;
        int solidBegin = 0;
        int solidEnd = 0;
        // Where the row's rim pixels lie among a stamp's: column x of the
        // left rim at leftRim + x, of the right rim at rightRim + x. Each
        // rim is followed by transparent pixels up to a whole group.
        int leftRim = 0;
        int rightRim = 0;
    };

    // Rims are drawn this many pixels at a time.
    static constexpr int group = 4;

    // The shape's tables, made on all threads. Throws std::bad_alloc when
    // they cannot be had.
    MosaicStamps(const MaskBits& shape, int size);

    // The stamps' width and height, 2 * size.
    int side() const { return edge; }
    // True when the shape has no set pixel: every stamp is transparent.
    bool isEmpty() const { return empty; }
    int count() const { return int(colours.size()); }
    const Row& row(int y) const { return rows[size_t(y)]; }

    // Adds a stamp for each of `newColours` (their alpha is ignored), in
    // order, on all threads. Throws std::bad_alloc when they cannot be had.
    void add(const std::vector<QRgb>& newColours);

    // Pixel (x, y) of `stamp`, premultiplied; x in [row(y).begin, row(y).end).
    quint32 pixel(int stamp, int x, int y) const
    {
        const Row& r = rows[size_t(y)];
        if (x >= r.solidBegin && x < r.solidEnd)
            return colours[size_t(stamp)];
        return rims[size_t(stamp) * rimCount + size_t((x < r.solidBegin ? r.leftRim : r.rightRim) + x)];
    }

    // Draws the columns [from, to) of row y of `stamp` with source-over onto
    // `target`, the pixel under the stamp's column 0 (columns outside
    // [row(y).begin, row(y).end) are left as they are; those in [from, to)
    // may be read and written back unchanged). Inline: a run draws a row or
    // two of stamps per pixel of the picture, most of them short.
    void drawRow(int stamp, int y, quint32* target, int from, int to) const
    {
        const Row& r = rows[size_t(y)];
        const quint32* rim = rims.data() + size_t(stamp) * rimCount;
        if (from <= 0 && to >= edge + group - 1) {
            // The whole row, its rims a group at a time: their padding
            // leaves the pixels after them as they are, and the run is
            // filled after the left rim's padding has passed over it.
            for (int x = r.begin; x < r.solidBegin; x += group)
                source_over_4(rim + r.leftRim + x, target + x);
            fill(target + r.solidBegin, r.solidEnd - r.solidBegin, colours[size_t(stamp)]);
            for (int x = r.solidEnd; x < r.end; x += group)
                source_over_4(rim + r.rightRim + x, target + x);
            return;
        }
        const int begin = std::max(r.begin, from);
        const int end = std::min(r.end, to);
        if (begin >= end)
            return;
        const int solidBegin = std::clamp(r.solidBegin, begin, end);
        const int solidEnd = std::clamp(r.solidEnd, solidBegin, end);
        for (int x = begin; x < solidBegin; ++x)
            target[x] = source_over_pixel(rim[r.leftRim + x], target[x]);
        fill(target + solidBegin, solidEnd - solidBegin, colours[size_t(stamp)]);
        for (int x = solidEnd; x < end; ++x)
            target[x] = source_over_pixel(rim[r.rightRim + x], target[x]);
    }

private:
    // Sets `count` pixels from `target` on to `colour`: runs of four or more
    // in groups of four, the last group overlapping the one before it, so
    // that no run ends pixel by pixel.
    static void fill(quint32* target, int count, quint32 colour)
    {
#ifdef __SSE2__
        if (count >= 4) {
            const __m128i value = _mm_set1_epi32(int(colour));
            for (int x = 0; x < count - 4; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), value);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + count - 4), value);
            return;
        }
#endif
        std::fill(target, target + count, colour);
    }

    int edge = 0;
    bool empty = true;
    std::vector<Row> rows;
    // Per rim pixel, in row order: its alpha, and the value each channel
    // value 0 .. 255 of the colour becomes there.
    size_t rimCount = 0;
    std::vector<quint8> rimAlpha;
    std::vector<quint8> rimTables;
    // Per stamp: its colour, opaque, and its rimCount rim pixels.
    std::vector<quint32> colours;
    std::vector<quint32> rims;
};
