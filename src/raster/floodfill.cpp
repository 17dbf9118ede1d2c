#include "floodfill.h"

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <memory>
#include <new>
#include <vector>

namespace {

// A stretch [left, right] of row y that still has to be searched for pixels
// of the region.
struct Span
{
    int y;
    int left;
    int right;
};

// Both need v != 0.
inline int lowest_bit(quint64 v)
{
    return int(qCountTrailingZeroBits(v));
}

inline int highest_bit(quint64 v)
{
    return 63 - int(qCountLeadingZeroBits(v));
}

// Bits first .. last (0 <= first <= last <= 63) set.
inline quint64 bit_range(int first, int last)
{
    return (~quint64(0) << first) & (~quint64(0) >> (63 - last));
}

// The region search over one bit per pixel in rows of 64-bit words (bit
// x % 64 of word x / 64). Whether a pixel passes (its distance to the seed's
// colour is within the tolerance) does not depend on how it is reached, so
// the test is made once per word of 64 pixels, on demand, and runs are then
// found with bit operations. Each marked stretch is a whole maximal run of
// passing pixels of its row: a search steps over marked bits and never meets
// them while extending a new run. A run [l, r] is 8-connected to every pixel
// of [l - 1, r + 1] in the rows above and below, which become spans to search.
class RegionSearch
{
public:
    RegionSearch(const QImage& image, unsigned int reference, int tolerance)
        : width(image.width())
        , height(image.height())
        , wordsPerRow((image.width() + 63) / 64)
        , pixels(image.constBits())
        , stride(image.bytesPerLine())
        , reference(reference)
        , tolerance(tolerance)
        , known(size_t(height) * size_t(wordsPerRow), 0)
        , passBits(new quint64[size_t(height) * size_t(wordsPerRow)])
        , marks(size_t(height) * size_t(wordsPerRow), 0)
    {
    }

    void run(const QPoint& seed)
    {
        top = bottom = seed.y();
        left = right = seed.x();
        takeRun(seed.y(), seed.x());
        while (!pending.empty()) {
            const Span span = pending.back();
            pending.pop_back();
            search(span);
        }
    }

    QRect bounds() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }

    // Row y of the marks as MonoLSB bytes, for x in the bounding columns.
    void copyRow(int y, uchar* out) const
    {
        const quint64* row = markRow(y);
        const int firstByte = left >> 3;
        const int lastByte = right >> 3;
        for (int b = firstByte; b <= lastByte; ++b)
            out[b] = uchar(row[b >> 3] >> ((b & 7) * 8));
    }

private:
    const quint64* markRow(int y) const { return marks.data() + size_t(y) * size_t(wordsPerRow); }
    quint64* markRow(int y) { return marks.data() + size_t(y) * size_t(wordsPerRow); }

    // The pass bits of word w of row y; bits beyond the image width are 0.
    quint64 passWord(int y, int w)
    {
        const size_t index = size_t(y) * size_t(wordsPerRow) + size_t(w);
        if (!known[index]) {
            passBits[index] = testWord(y, w);
            known[index] = 1;
        }
        return passBits[index];
    }

    quint64 testWord(int y, int w) const
    {
        const auto* line = reinterpret_cast<const unsigned int*>(pixels + y * stride) + w * 64;
        const int count = qMin(64, width - w * 64);
#ifdef __SSE2__
        if (count == 64)
            return testFullWord(line);
#endif
        quint64 bits = 0;
        for (int i = 0; i < count; ++i)
            bits |= quint64(pixel_diff(reference, line[i]) <= tolerance) << i;
        return bits;
    }

#ifdef __SSE2__
    // pixel_diff four pixels at a time: absolute differences of the colour
    // bytes, summed per pixel, compared with the tolerance.
    quint64 testFullWord(const unsigned int* line) const
    {
        const __m128i colourBytes = _mm_set1_epi32(0x00ffffff);
        const __m128i ref = _mm_set1_epi32(int(reference & 0x00ffffff));
        const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
        const __m128i ones = _mm_set1_epi16(1);
        const __m128i limit = _mm_set1_epi32(tolerance);
        quint64 fails = 0;
        for (int i = 0; i < 64; i += 4) {
            const __m128i p = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i)), colourBytes);
            const __m128i d = _mm_or_si128(_mm_subs_epu8(p, ref), _mm_subs_epu8(ref, p));
            // 16-bit lanes (B + G, R + 0), then one 32-bit sum per pixel.
            const __m128i pairs = _mm_add_epi16(_mm_and_si128(d, lowBytes),
                                                _mm_and_si128(_mm_srli_epi32(d, 8), lowBytes));
            const __m128i sums = _mm_madd_epi16(pairs, ones);
            const int fail = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(sums, limit)));
            fails |= quint64(fail) << i;
        }
        return ~fails;
    }
#endif

    // The last x of the passing run through the passing pixel x.
    int runEnd(int y, int x)
    {
        int w = x >> 6;
        quint64 fail = ~passWord(y, w) & (~quint64(0) << (x & 63));
        while (!fail) {
            if (++w == wordsPerRow)
                return width - 1;
            fail = ~passWord(y, w);
        }
        return (w << 6) + lowest_bit(fail) - 1;
    }

    // The first x of the passing run through the passing pixel x.
    int runStart(int y, int x)
    {
        int w = x >> 6;
        quint64 fail = (x & 63) ? ~passWord(y, w) & bit_range(0, (x & 63) - 1) : 0;
        while (!fail) {
            if (w == 0)
                return 0;
            fail = ~passWord(y, --w);
        }
        return (w << 6) + highest_bit(fail) + 1;
    }

    // Marks the run through the passing, unmarked pixel (x, y), queues the
    // spans it touches above and below, and returns the run's last x.
    int takeRun(int y, int x)
    {
        const int l = runStart(y, x);
        const int r = runEnd(y, x);
        quint64* row = markRow(y);
        for (int w = l >> 6; w <= r >> 6; ++w)
            row[w] |= bit_range(w == l >> 6 ? l & 63 : 0, w == r >> 6 ? r & 63 : 63);
        top = qMin(top, y);
        bottom = qMax(bottom, y);
        left = qMin(left, l);
        right = qMax(right, r);
        const int spanLeft = qMax(l - 1, 0);
        const int spanRight = qMin(r + 1, width - 1);
        if (y > 0)
            pending.push_back({y - 1, spanLeft, spanRight});
        if (y + 1 < height)
            pending.push_back({y + 1, spanLeft, spanRight});
        return r;
    }

    // Takes every run that has a passing, unmarked pixel inside the span.
    void search(const Span& span)
    {
        const quint64* row = markRow(span.y);
        int x = span.left;
        while (x <= span.right) {
            const int w = x >> 6;
            const int wordLast = qMin((w << 6) + 63, span.right);
            const quint64 candidates = passWord(span.y, w) & ~row[w] & bit_range(x & 63, wordLast & 63);
            if (!candidates) {
                x = wordLast + 1;
                continue;
            }
            // The pixel after a run fails the test, so the search resumes past it.
            x = takeRun(span.y, (w << 6) + lowest_bit(candidates)) + 2;
        }
    }

    const int width;
    const int height;
    const int wordsPerRow;
    const uchar* pixels;
    const qsizetype stride;
    const unsigned int reference;
    const int tolerance;
    std::vector<uchar> known;
    std::unique_ptr<quint64[]> passBits;
    std::vector<quint64> marks;
    std::vector<Span> pending;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

} // namespace

QRect flood_fill(const QImage& image, const QPoint& seed, int tolerance, QImage& region)
{
    if (tolerance < 0)
        return QRect();
    const unsigned int reference =
        reinterpret_cast<const unsigned int*>(image.constScanLine(seed.y()))[seed.x()];
    RegionSearch search(image, reference, tolerance);
    search.run(seed);
    const QRect box = search.bounds();
    for (int y = box.top(); y <= box.bottom(); ++y)
        search.copyRow(y, region.scanLine(y));
    return box;
}
