#include "sourceover.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The colour bytes of valid premultiplied pixels never carry into each other,
// so the vector code's per-byte sums equal the scalar code's 32-bit ones; its
// 16-bit lanes hold x * a exactly and round as source_over_pixel() does.
void source_over(const quint32* source, quint32* target, int count)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        __m128i a = _mm_sub_epi32(opaque, _mm_srli_epi32(s, 24));
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const auto scale = [&](__m128i x, __m128i factor) {
            const __m128i t = _mm_mullo_epi16(x, factor);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
        };
        const __m128i low = scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
        const __m128i high = scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi32(s, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < count; ++i)
        target[i] = source_over_pixel(source[i], target[i]);
}
