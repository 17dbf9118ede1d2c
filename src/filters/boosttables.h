#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// PINTAMO_BOOST_AVX2: the vector code of the boost is built (x86), its
// AVX-512 functions marked PINTAMO_AVX512.
#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside some AVX-512 intrinsics
// for uninitialised variables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define PINTAMO_BOOST_AVX2 1
#define PINTAMO_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))
#endif

// The boost's tables of one value, shared by its scalar and vector pixel code.
// Hues are in hundredths of a degree.
namespace boosting {

constexpr int FullTurn = 36000;
constexpr int Sector = FullTurn / 6;

// Tables over pairs (a, b) with 0 <= b <= a <= 255 are stored as triangles:
// entry a * (a + 1) / 2 + b.
struct Triangle
{
    Triangle()
    {
        for (int a = 0; a < 256; ++a)
            rowStart[a] = a * (a + 1) / 2;
    }
    int index(int a, int b) const { return rowStart[a] + b; }
    static constexpr int size = 256 * 257 / 2;
    int rowStart[256];
};

inline const Triangle triangle;

// What one run needs for its value, per pair of largest channel and channel
// spread (at triangle.index(max, spread)): the middle output channel is
// top - span * ramp in 16 bits, top being the largest channel's boosted
// 16-bit value; level packs top << 8 with the smallest channel's final byte.
// Both in one entry, so that the vector code fetches one 64-bit entry per pixel.
struct Level
{
    float span;
    quint32 level;
};
static_assert(sizeof(Level) == 8, "the vector code reads an entry as one 64-bit word");

// n / spread of a sector in hundredths of a degree, at triangle.index(spread, n).
const std::vector<quint16>& hue_fractions();

// The levels of a value: read only once built, so shared between threads.
struct BoostTables
{
    // With `vector` the entries are computed by the vector code where the
    // processor has it; they are the same either way.
    BoostTables(int value, bool vector);

    int turn;
    // Every entry is written by the constructor.
    std::unique_ptr<Level[]> levels;
};

// The tables of `value`, built on first use (by the vector code with
// `vector`). Building them takes some 33 k powers, so the tables of the last
// few values are kept: a repeated run, or a preview that steps to and fro,
// finds them ready.
// Thread-safe.
std::shared_ptr<const BoostTables> boost_tables(int value, bool vector);

// Whether the processor runs the boost's AVX-512 code (with VBMI).
bool has_avx512();

} // namespace boosting
