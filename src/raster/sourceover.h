#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Draws `count` premultiplied ARGB pixels of `source` over those of `target`
// with source-over, rounding exactly as QPainter does on
// Format_ARGB32_Premultiplied, so that work done by hand gives the pixels a
// painter would.
void source_over(const quint32* source, quint32* target, int count);

// One pixel: `source` over `target`, rounded as source_over() rounds.
inline quint32 source_over_pixel(quint32 source, quint32 target)
{
    // target * (255 - source alpha) / 255 per byte, rounded as the toolkit's
    // compositing does.
    const quint32 a = 255 - (source >> 24);
    quint32 t = (target & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 x = ((target >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return source + (x | t);
}

// Four pixels at once, rounded as source_over_pixel() rounds: a transparent
// source pixel leaves its target pixel exactly as it was.
inline void source_over_4(const quint32* source, quint32* target)
{
#ifdef __SSE2__
    // The colour bytes of valid premultiplied pixels never carry into each
    // other, so the per-byte sums equal the scalar code's 32-bit ones; the
    // 16-bit lanes hold x * a exactly and round as source_over_pixel() does.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
    __m128i a = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const auto scale = [&](__m128i x, __m128i factor) {
        const __m128i t = _mm_mullo_epi16(x, factor);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    const __m128i low = scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
    const __m128i high = scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_add_epi32(s, _mm_packus_epi16(low, high)));
#else
    for (int i = 0; i < 4; ++i)
        target[i] = source_over_pixel(source[i], target[i]);
#endif
}
