#include "invertcolours.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// One pixel. The three byte-wise subtractions are made without borrows
// between the bytes: each minuend byte has its top bit set and each
// subtrahend byte its top bit cleared, so no byte goes below zero, and the
// top bits are put right after.
inline quint32 inverted_pixel(quint32 pixel)
{
    constexpr quint32 high = 0x808080u;
    const quint32 alphas = (pixel >> 24) * 0x010101u;
    const quint32 colours = pixel & 0xffffffu;
    const quint32 difference = ((alphas | high) - (colours & 0x7f7f7fu)) ^ ((alphas ^ ~colours) & high);
    return (pixel & 0xff000000u) | (difference & 0xffffffu);
}

// Each pixel is read before it is written, so `out` may be `in`.
void invert_row(const quint32* in, quint32* out, int width)
{
    int x = 0;
#ifdef __SSE2__
    // Four pixels at once: the byte-wise subtraction is one instruction.
    const __m128i alphaBytes = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i alpha = _mm_srli_epi32(pixels, 24);
        const __m128i alphas = _mm_or_si128(alpha, _mm_or_si128(_mm_slli_epi32(alpha, 8), _mm_slli_epi32(alpha, 16)));
        const __m128i colours = _mm_andnot_si128(alphaBytes, _mm_sub_epi8(alphas, pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(pixels, alphaBytes), colours));
    }
#endif
    for (; x < width; ++x)
        out[x] = inverted_pixel(in[x]);
}

} // namespace

void invert_colours(const QImage& source, QImage& result)
{
    const int width = source.width();
    const int height = source.height();
    const WritableRows resultRows(result);
    run_in_bands(height, band_rows(height, width), [&source, resultRows, width](int begin, int end) {
        for (int y = begin; y < end; ++y)
            invert_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), resultRows[y], width);
    }, ProgressCallback());
}
