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
    // All clear, for a band of `rows` rows of `width` pixels. The last row
    // is followed by one more word, read and left as it is by the masked
    // tests and sets whose pixels end in a row's last word.
    void reset(int width, int rows)
    {
        words = (width + 63) / 64;
        bits.assign(size_t(words) * size_t(rows) + 1, 0);
    }

    // The bits begin .. end - 1 of a word; 0 <= begin <= end <= 64.
    static quint64 span(int begin, int end)
    {
        return begin < end ? ~quint64(0) >> (64 - (end - begin)) << begin : 0;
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

    // The same for the pixels x + i of row y whose bit i is set in `mask`,
    // all of them in the row: a mask per stamp row tests and sets it without
    // a branch. An empty mask counts as all set.
    bool allSet(int y, int x, quint64 mask) const
    {
        const quint64* word = bits.data() + size_t(y) * size_t(words) + size_t(x >> 6);
        return ((low(x, mask) & ~word[0]) | (high(x, mask) & ~word[1])) == 0;
    }

    void set(int y, int x, quint64 mask)
    {
        quint64* word = bits.data() + size_t(y) * size_t(words) + size_t(x >> 6);
        word[0] |= low(x, mask);
        word[1] |= high(x, mask);
    }

private:
    // The parts of `mask` at column x in the word of x and in the next one.
    static quint64 low(int x, quint64 mask) { return mask << (x & 63); }
    static quint64 high(int x, quint64 mask) { return mask >> 1 >> (63 - (x & 63)); }

    int words = 0;
    std::vector<quint64> bits;
};
