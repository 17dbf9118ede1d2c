#pragma once

#include <QtGlobal>

#include <vector>

// One bit per pixel of a band of rows, set where a stamp drawn later paints
// the pixel opaque. Walking a band's stamps from the last to the first, a
// stamp row whose pixels are all set by then cannot show in the result:
// every one of its pixels is painted over, whatever it holds. Rows and
// columns are the band's: 0 .. rows - 1 and 0 .. width - 1.
class SealedPixels
{
public:
    // All clear, for a band of `rows` rows of `width` pixels.
    void reset(int width, int rows)
    {
        words = (width + 63) / 64;
        bits.assign(size_t(words) * size_t(rows), 0);
    }

    // True when every pixel x0 .. x1 - 1 of row y is set; x0 < x1.
    bool allSet(int y, int x0, int x1) const
    {
        const quint64* row = bits.data() + size_t(y) * size_t(words);
        const int first = x0 >> 6;
        const int last = (x1 - 1) >> 6;
        const quint64 head = ~quint64(0) << (x0 & 63);
        const quint64 tail = ~quint64(0) >> (63 - ((x1 - 1) & 63));
        if (first == last)
            return (row[first] & head & tail) == (head & tail);
        if ((row[first] & head) != head || (row[last] & tail) != tail)
            return false;
        for (int w = first + 1; w < last; ++w)
            if (row[w] != ~quint64(0))
                return false;
        return true;
    }

    // Sets the pixels x0 .. x1 - 1 of row y; x0 < x1.
    void set(int y, int x0, int x1)
    {
        quint64* row = bits.data() + size_t(y) * size_t(words);
        const int first = x0 >> 6;
        const int last = (x1 - 1) >> 6;
        const quint64 head = ~quint64(0) << (x0 & 63);
        const quint64 tail = ~quint64(0) >> (63 - ((x1 - 1) & 63));
        if (first == last) {
            row[first] |= head & tail;
            return;
        }
        row[first] |= head;
        for (int w = first + 1; w < last; ++w)
            row[w] = ~quint64(0);
        row[last] |= tail;
    }

private:
    int words = 0;
    std::vector<quint64> bits;
};
