/*
 * Copies pixels around the caches where SSE2 allows it, and plainly elsewhere.
 */
#include "streampixels.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void stream_pixels(const quint32* from, quint32* to, int count)
{
#if defined(__SSE2__)
    // Plain stores up to the first 16-byte boundary of `to`, then streams.
    int x = 0;
    // _mm_stream_si128 needs a 16-byte aligned target; the source may lie anywhere, as it is
    // loaded unaligned.
    while (x < count && (reinterpret_cast<std::uintptr_t>(to + x) & 15) != 0) {
        to[x] = from[x];
        ++x;
    }
    for (; x + 4 <= count; x += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
    std::copy(from + x, from + count, to + x);
    // Streamed stores are weakly ordered, so without the fence a later flag or unlock could become
    // visible before the pixels.
    _mm_sfence();
#else
    std::copy_n(from, count, to);
#endif
}
