#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstring>

#ifdef __x86_64__
#include <immintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

// Vectors of pixels for code written once for several widths (the
// compiler's vector extension): four lanes everywhere, eight and sixteen in
// functions compiled for AVX2 or AVX-512. Every helper is inlined into the
// row function that calls it, so that vectors pass between functions of one
// instruction set only. Code whose widths must give the same floats is
// compiled with -ffp-contract=off, so that no multiply and add fuse.
#pragma GCC diagnostic ignored "-Wpsabi"

#define LANES_INLINE [[gnu::always_inline]] inline

namespace pixellanes {

template<int Lanes>
struct Vectors;

template<>
struct Vectors<4>
{
    using Floats = float __attribute__((vector_size(16)));
    using Ints = qint32 __attribute__((vector_size(16)));
    using Words = quint32 __attribute__((vector_size(16)));
};

template<>
struct Vectors<8>
{
    using Floats = float __attribute__((vector_size(32)));
    using Ints = qint32 __attribute__((vector_size(32)));
    using Words = quint32 __attribute__((vector_size(32)));
};

template<>
struct Vectors<16>
{
    using Floats = float __attribute__((vector_size(64)));
    using Ints = qint32 __attribute__((vector_size(64)));
    using Words = quint32 __attribute__((vector_size(64)));
};

template<typename V>
constexpr int lanes = int(sizeof(V) / sizeof(quint32));
template<typename V>
using Floats = typename Vectors<lanes<V>>::Floats;
template<typename V>
using Ints = typename Vectors<lanes<V>>::Ints;
template<typename V>
using Words = typename Vectors<lanes<V>>::Words;

template<typename V>
LANES_INLINE V load(const quint32* pixels)
{
    V v;
    std::memcpy(&v, pixels, sizeof v);
    return v;
}

template<typename V>
LANES_INLINE void store(quint32* pixels, V v)
{
    std::memcpy(pixels, &v, sizeof v);
}

// Whether some pixel has some alpha, and whether every pixel is opaque:
// where the work on a vector may be left out.
inline bool any_alpha(Vectors<4>::Words pixels)
{
#ifdef __SSE2__
    const __m128i alpha = _mm_and_si128(__m128i(pixels), _mm_set1_epi32(int(0xff000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) != 0xffff;
#else
    return ((pixels[0] | pixels[1] | pixels[2] | pixels[3]) >> 24) != 0;
#endif
}

inline bool all_opaque(Vectors<4>::Words pixels)
{
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi32(int(0xff000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(__m128i(pixels), mask), mask)) == 0xffff;
#else
    return ((pixels[0] & pixels[1] & pixels[2] & pixels[3]) >> 24) == 0xff;
#endif
}

#ifdef __x86_64__
[[gnu::target("avx2")]] inline bool any_alpha(Vectors<8>::Words pixels)
{
    return !_mm256_testz_si256(__m256i(pixels), _mm256_set1_epi32(int(0xff000000u)));
}

[[gnu::target("avx2")]] inline bool all_opaque(Vectors<8>::Words pixels)
{
    const __m256i mask = _mm256_set1_epi32(int(0xff000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(__m256i(pixels), mask), mask)) == -1;
}

[[gnu::target("avx512f")]] inline bool any_alpha(Vectors<16>::Words pixels)
{
    return _mm512_test_epi32_mask(__m512i(pixels), _mm512_set1_epi32(int(0xff000000u))) != 0;
}

[[gnu::target("avx512f")]] inline bool all_opaque(Vectors<16>::Words pixels)
{
    const __m512i mask = _mm512_set1_epi32(int(0xff000000u));
    return _mm512_cmpeq_epi32_mask(_mm512_and_si512(__m512i(pixels), mask), mask) == 0xffff;
}
#endif

template<typename F>
LANES_INLINE F splat(float v)
{
    return F() + v;
}

template<typename F>
LANES_INLINE F min(F a, F b)
{
    return a < b ? a : b;
}

template<typename F>
LANES_INLINE F max(F a, F b)
{
    return a > b ? a : b;
}

template<typename F>
LANES_INLINE F clamp01(F v)
{
    return min(max(v, splat<F>(0)), splat<F>(1));
}

inline Vectors<4>::Floats square_root(Vectors<4>::Floats v)
{
#ifdef __SSE__
    return _mm_sqrt_ps(v);
#else
    for (int i = 0; i < 4; ++i)
        v[i] = std::sqrt(v[i]);
    return v;
#endif
}

#ifdef __x86_64__
[[gnu::target("avx2")]] inline Vectors<8>::Floats square_root(Vectors<8>::Floats v)
{
    return _mm256_sqrt_ps(v);
}

[[gnu::target("avx512f")]] inline Vectors<16>::Floats square_root(Vectors<16>::Floats v)
{
    // Every lane (the plain form warns of its undefined passthrough).
    return _mm512_mask_sqrt_ps(v, __mmask16(0xffff), v);
}
#endif

} // namespace pixellanes
