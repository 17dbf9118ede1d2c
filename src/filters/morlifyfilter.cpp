#include "morlifyfilter.h"

#include "roundhalfup.h"
#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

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
#endif

// The conversion keeps QColor's precision: the hue in hundredths of a degree,
// saturation, value and the channels in 16 bits, the low 8 bits of each
// channel dropped at the end. Everything that depends on the largest channel
// and the channel spread alone is tabulated once per run, so a pixel costs a
// few integer operations, two table reads and one multiply-add. Where the
// processor has AVX-512 (with VBMI), sixteen pixels at a time go through
// vector code, else with AVX2 eight, that computes the same numbers (the
// hue's sector and ramp by equivalent integer steps, the float steps
// unchanged and not fused), so every path gives the same bytes.

namespace {

const Filter::Description boost = {QT_TRANSLATE_NOOP("Filter", "Morlify"), "morlify",
                                   {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Value"), "value", 1, 100, 25)},
                                   QT_TRANSLATE_NOOP("Filter", "Morlifying...")};

constexpr int FullTurn = 36000;  // hundredths of a degree
constexpr int Sector = FullTurn / 6;

// Bit positions of the largest, middle and smallest output channel per hue sector.
struct Placement
{
    int max;
    int mid;
    int min;
};

constexpr Placement placements[6] = {
    {16, 8, 0}, {8, 16, 0}, {8, 0, 16}, {0, 8, 16}, {0, 16, 8}, {16, 0, 8},
};

int round_to_int(double v)
{
    return int(round_half_up(v));
}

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

const Triangle triangle;

// n / spread of a sector in hundredths of a degree, at triangle.index(spread, n).
const std::vector<quint16>& hue_fractions()
{
    static const std::vector<quint16> table = [] {
        std::vector<quint16> t(Triangle::size, 0);
        for (int d = 1; d < 256; ++d)
            for (int n = 0; n <= d; ++n)
                t[size_t(triangle.index(d, n))] = quint16(round_to_int(double(Sector) * n / d));
        return t;
    }();
    return table;
}

// log2 of each pair's saturation in 16 bits, saturation16 / 65535, at
// triangle.index(max, spread): the same for every value.
const std::vector<double>& saturation_logs()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(Triangle::size, 0.0);
        for (int max = 1; max < 256; ++max)
            for (int d = 1; d <= max; ++d)
                t[size_t(triangle.index(max, d))] = std::log2(round_to_int(double(d) / max * 65535) / 65535.0);
        return t;
    }();
    return table;
}

// A pair's boosted saturation in 16 bits, by its definition.
int boosted_saturation_by_pow(int max, int spread, double e)
{
    return round_to_int(std::pow(round_to_int(double(spread) / max * 65535) / 65535.0, e) * 65535);
}

// Products of the power and 65535 that lie this close to a rounding boundary
// are taken by pow itself; the others lie within 1e-9 of pow's, so they
// round alike.
constexpr double roundingMargin = 1e-7;

// round_to_int(std::pow(saturation16 / 65535.0, e) * 65535) for a pair whose
// saturation has the log2 `log2Saturation`: through exp2, which costs a third
// of pow, away from rounding boundaries.
int boosted_saturation(double log2Saturation, int max, int spread, double e)
{
    const double product = std::exp2(e * log2Saturation) * 65535;
    if (std::abs(product - std::floor(product) - 0.5) > roundingMargin)
        return round_to_int(product);
    return boosted_saturation_by_pow(max, spread, e);
}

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

// The entry of a pair whose boosted saturation is s16 / 65535, in a row whose
// largest channel becomes value16.
Level level_of(int value16, int s16)
{
    const double v = value16 / 65535.0;
    const double s = s16 / 65535.0;
    return {float(v * s * 65535), quint32(value16) << 8 | quint32(round_to_int(v * (1.0 - s) * 65535)) >> 8};
}

#ifdef PINTAMO_BOOST_AVX2

#define PINTAMO_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi")))

bool has_avx512()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
    return supported;
}

// ln(2)^n / n!: 2^f = sum of c[n] f^n, to n = 12 within 2e-16 of it for
// |f| <= 1/2.
struct Exp2Terms
{
    constexpr Exp2Terms()
    {
        double term = 1.0;
        for (int n = 0; n < 13; ++n) {
            c[n] = term;
            term = term * 0.69314718055994530942 / (n + 1);
        }
    }
    double c[13] = {};
};

constexpr Exp2Terms exp2Terms;

// The entries of spreads 1 .. max of the row of `max` (at `row`, the
// row's entry of spread 0), eight at a time, from the saturations' logs at
// `logs` (also from spread 0). The power is 2^(e log2 s), a polynomial in the
// exponent's fraction scaled by its whole part, within some 1e-15 of exp2's,
// and the product of pow itself where it lies near a rounding boundary; the
// other steps are the scalar ones, unfused, in the same order.
PINTAMO_AVX512 void saturation_levels_avx512(Level* row, const double* logs, int max, int value16, double e)
{
    const __m512d exponent = _mm512_set1_pd(e);
    const __m512d full = _mm512_set1_pd(65535.0);
    const __m512d half = _mm512_set1_pd(0.5);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d v = _mm512_div_pd(_mm512_set1_pd(double(value16)), full);
    const __m512i top = _mm512_set1_epi64(qint64(quint32(value16) << 8) << 32);
    for (int d = 1; d <= max; d += 8) {
        const __mmask8 lanes = max - d >= 7 ? __mmask8(0xff) : __mmask8((1u << (max - d + 1)) - 1);
        const __m512d x = _mm512_mul_pd(exponent, _mm512_maskz_loadu_pd(lanes, logs + d));
        const __m512d whole = _mm512_roundscale_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m512d f = _mm512_sub_pd(x, whole);
        __m512d power = _mm512_set1_pd(exp2Terms.c[12]);
        for (int n = 11; n >= 0; --n)
            power = _mm512_fmadd_pd(power, f, _mm512_set1_pd(exp2Terms.c[n]));
        const __m512d product = _mm512_mul_pd(_mm512_scalef_pd(power, whole), full);
        __m512d s16 = _mm512_roundscale_pd(_mm512_add_pd(product, half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d offHalf = _mm512_sub_pd(
            _mm512_sub_pd(product, _mm512_roundscale_pd(product, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), half);
        const __mmask8 near = _mm512_mask_cmp_pd_mask(
            lanes, _mm512_abs_pd(offHalf), _mm512_set1_pd(roundingMargin), _CMP_LE_OQ);
        if (near) {
            alignas(64) double exact[8];
            _mm512_store_pd(exact, s16);
            for (int lane = 0; lane < 8; ++lane)
                if (near & (1u << lane))
                    exact[lane] = boosted_saturation_by_pow(max, d + lane, e);
            s16 = _mm512_load_pd(exact);
        }
        const __m512d s = _mm512_div_pd(s16, full);
        const __m256 span = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_mul_pd(v, s), full));
        const __m256i smallest = _mm512_cvttpd_epi32(_mm512_roundscale_pd(
            _mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(v, _mm512_sub_pd(one, s)), full), half),
            _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        const __m512i entries = _mm512_or_si512(
            _mm512_or_si512(top, _mm512_slli_epi64(_mm512_cvtepu32_epi64(_mm256_srli_epi32(smallest, 8)), 32)),
            _mm512_cvtepu32_epi64(_mm256_castps_si256(span)));
        _mm512_mask_storeu_epi64(row + d, lanes, entries);
    }
}

#endif

struct BoostTables
{
    // With `vector` the entries are computed by the vector code where the
    // processor has it; they are the same either way.
    BoostTables(int value, bool vector)
        : turn(90 * value) // value / 400 of a turn is exactly 90 * value hundredths of a degree
        , levels(new Level[size_t(Triangle::size)])
    {
        const double e = (value / -100.0 + 1.0) * 0.5;
        const double* saturationLogs = saturation_logs().data();
#ifdef PINTAMO_BOOST_AVX2
        vector = vector && has_avx512();
#else
        vector = false;
#endif
        // The rows of the triangle, the longest first: so that a value not
        // seen before costs little more than a run on a small picture, the
        // vector code builds them on the calling thread in less time than
        // the pool's threads take to wake, the scalar code in bands on all
        // threads.
        const BandWork build_rows = [&](int begin, int end) {
            for (int row = begin; row < end; ++row) {
                const int max = 255 - row;
                const int value16 = round_to_int(std::pow(max / 255.0, e) * 65535);
                const size_t first = size_t(triangle.index(max, 0));
                // A grey's entry converts it to itself, for code that does not
                // single greys out.
                levels[first] = {0.0f, quint32(max * 257) << 8 | quint32(max)};
#ifdef PINTAMO_BOOST_AVX2
                if (vector) {
                    saturation_levels_avx512(levels.get() + first, saturationLogs + first, max, value16, e);
                    continue;
                }
#endif
                for (int d = 1; d <= max; ++d) {
                    const size_t i = first + size_t(d);
                    levels[i] = level_of(value16, boosted_saturation(saturationLogs[i], max, d, e));
                }
            }
        };
        if (vector)
            build_rows(0, 256);
        else
            run_in_bands(256, 8, build_rows, ProgressCallback());
    }

    int turn;
    // Every entry is written by the constructor.
    std::unique_ptr<Level[]> levels;
};

// The tables of `value`, built on first use (by the vector code with
// `vector`). Building them takes some 33 k powers, so the tables of the last
// few values are kept: a repeated run, or a preview that steps to and fro,
// finds them ready.
std::shared_ptr<const BoostTables> boost_tables(int value, bool vector)
{
    constexpr size_t kept = 8;
    static std::mutex mutex;
    // Keyed by value * 2 + vector; the most recent last.
    static std::vector<std::pair<int, std::shared_ptr<const BoostTables>>> recent;
    const int key = value * 2 + int(vector);
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(recent.begin(), recent.end(), [key](const auto& e) { return e.first == key; });
    std::pair<int, std::shared_ptr<const BoostTables>> entry;
    if (found != recent.end()) {
        entry = std::move(*found);
        recent.erase(found);
    } else {
        entry = {key, std::make_shared<const BoostTables>(value, vector)};
        if (recent.size() == kept)
            recent.erase(recent.begin());
    }
    recent.push_back(entry);
    return entry.second;
}

quint32 boost_pixel(quint32 pixel, const BoostTables& tables, const quint16* hueFraction)
{
    const int r = (pixel >> 16) & 0xff;
    const int g = (pixel >> 8) & 0xff;
    const int b = pixel & 0xff;
    const int max = std::max(r, std::max(g, b));
    const int spread = max - std::min(r, std::min(g, b));
    if (spread == 0)
        return pixel | 0xff000000u;
    // Hue from the sector of the largest channel, red taking precedence.
    const bool redMax = r == max;
    const bool greenMax = !redMax && g == max;
    const int n = redMax ? g - b : (greenMax ? b - r : r - g);
    const int base = redMax ? 0 : (greenMax ? 2 * Sector : 4 * Sector);
    const int fraction = hueFraction[triangle.index(spread, n < 0 ? -n : n)];
    int hue = base + (n < 0 ? -fraction : fraction) + tables.turn;
    hue += FullTurn & -int(hue < 0);
    hue -= FullTurn & -int(hue >= FullTurn);

    const int sector = hue / Sector;
    const int f = hue - sector * Sector;
    const int ramp = (sector & 1) ? f : Sector - f;
    const size_t i = size_t(triangle.index(max, spread));
    const quint32 level = tables.levels[i].level;
    const float top = float(level >> 8);
    const quint32 mid = quint32(int(top - tables.levels[i].span * (float(ramp) * (1.0f / Sector)) + 0.5f)) >> 8;
    const Placement& place = placements[sector];
    return 0xff000000u | ((level >> 16) << place.max) | (mid << place.mid) | ((level & 0xff) << place.min);
}

// Runs of one colour (flat areas) are converted once.
void boost_pixels(const quint32* in, quint32* out, int count, const BoostTables& tables)
{
    const quint16* hueFraction = hue_fractions().data();
    quint32 lastPixel = 0;
    quint32 lastResult = boost_pixel(lastPixel, tables, hueFraction);
    for (int x = 0; x < count; ++x) {
        if (in[x] != lastPixel) {
            lastPixel = in[x];
            lastResult = boost_pixel(lastPixel, tables, hueFraction);
        }
        out[x] = lastResult;
    }
}

#ifdef PINTAMO_BOOST_AVX2

// boost_pixel on eight pixels. The hue fraction is computed rather than read:
// float(Sector * n) / spread is within 0.0004 of the exact quotient, which is
// either a whole half or at least 1 / 510 away from one, so truncating it
// plus 0.5 rounds as the table does. The float steps of the middle channel
// are the scalar ones, unfused, in the same order.
__attribute__((target("avx2"))) __m256i boost_8(__m256i pixel, const Level* levels, __m256i turn)
{
    const __m256i byte = _mm256_set1_epi32(0xff);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(pixel, 16), byte);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(pixel, 8), byte);
    const __m256i b = _mm256_and_si256(pixel, byte);
    const __m256i max = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
    const __m256i spread = _mm256_sub_epi32(max, _mm256_min_epi32(r, _mm256_min_epi32(g, b)));

    const __m256i redMax = _mm256_cmpeq_epi32(r, max);
    const __m256i greenMax = _mm256_andnot_si256(redMax, _mm256_cmpeq_epi32(g, max));
    const __m256i n = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_sub_epi32(r, g), _mm256_sub_epi32(b, r), greenMax),
                                         _mm256_sub_epi32(g, b), redMax);
    const __m256i base = _mm256_andnot_si256(
        redMax, _mm256_blendv_epi8(_mm256_set1_epi32(4 * Sector), _mm256_set1_epi32(2 * Sector), greenMax));
    const __m256 quotient = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(_mm256_abs_epi32(n),
                                                                                 _mm256_set1_epi32(Sector))),
                                          _mm256_cvtepi32_ps(spread));
    const __m256i fraction = _mm256_cvttps_epi32(_mm256_add_ps(quotient, _mm256_set1_ps(0.5f)));
    // The turned hue before wrapping lies in -Sector .. FullTurn + Sector, so
    // step = (hue + Sector) / Sector is 0 to 7: sector 5 of the previous turn,
    // sectors 0 to 5, sector 0 of the next turn. 44740 / 2^28 exceeds
    // 1 / Sector by less than 1 / (Sector * (FullTurn + 2 * Sector)).
    const __m256i hue = _mm256_add_epi32(_mm256_add_epi32(base, _mm256_sign_epi32(fraction, n)), turn);
    const __m256i step = _mm256_srli_epi32(
        _mm256_mullo_epi32(_mm256_add_epi32(hue, _mm256_set1_epi32(Sector)), _mm256_set1_epi32(44740)), 28);
    // ramp = |hue - rampOrigin[step]|: the distance to the end of the sector
    // where the middle channel equals the largest.
    const __m256i rampOrigin = _mm256_setr_epi32(-Sector, Sector, Sector, 3 * Sector, 3 * Sector, 5 * Sector,
                                                 5 * Sector, FullTurn + Sector);
    const __m256i ramp = _mm256_abs_epi32(_mm256_sub_epi32(hue, _mm256_permutevar8x32_epi32(rampOrigin, step)));

    const __m256i index = _mm256_add_epi32(
        _mm256_srli_epi32(_mm256_mullo_epi32(max, _mm256_add_epi32(max, _mm256_set1_epi32(1))), 1), spread);
    // Entries of pixels 0-3 and 4-7 as (span, level) pairs, then the spans
    // and the levels each in pixel order.
    const auto* entries = reinterpret_cast<const long long*>(levels);
    const __m256i low = _mm256_i32gather_epi64(entries, _mm256_castsi256_si128(index), 8);
    const __m256i high = _mm256_i32gather_epi64(entries, _mm256_extracti128_si256(index, 1), 8);
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i lowParts = _mm256_permutevar8x32_epi32(low, order);
    const __m256i highParts = _mm256_permutevar8x32_epi32(high, order);
    const __m256 span = _mm256_castsi256_ps(_mm256_permute2x128_si256(lowParts, highParts, 0x20));
    const __m256i level = _mm256_permute2x128_si256(lowParts, highParts, 0x31);
    const __m256 top = _mm256_cvtepi32_ps(_mm256_srli_epi32(level, 8));
    const __m256 scaledRamp = _mm256_mul_ps(_mm256_cvtepi32_ps(ramp), _mm256_set1_ps(1.0f / Sector));
    const __m256 mid16 = _mm256_add_ps(_mm256_sub_ps(top, _mm256_mul_ps(span, scaledRamp)), _mm256_set1_ps(0.5f));
    const __m256i mid = _mm256_srli_epi32(_mm256_cvttps_epi32(mid16), 8);

    // Bytes (smallest, middle, largest, 255) per pixel: level holds the
    // largest channel's byte in its third byte and the smallest in its first.
    // A byte shuffle per sector puts them in their places.
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i parts = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(level, _mm256_set1_epi32(0x00ff00ff)),
                                                          _mm256_slli_epi32(mid, 8)),
                                          opaque);
    // Per step, the source byte of blue, green, red and alpha.
    const __m256i shuffles = _mm256_setr_epi32(0x03020001, 0x03020100, 0x03010200, 0x03000201, 0x03000102,
                                               0x03010002, 0x03020001, 0x03020100);
    const __m256i laneBytes = _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0c0c0c0c, 0, 0x04040404, 0x08080808,
                                                0x0c0c0c0c);
    const __m256i control = _mm256_add_epi32(_mm256_permutevar8x32_epi32(shuffles, step), laneBytes);
    const __m256i coloured = _mm256_shuffle_epi8(parts, control);
    const __m256i grey = _mm256_cmpeq_epi32(spread, _mm256_setzero_si256());
    return _mm256_blendv_epi8(coloured, _mm256_or_si256(pixel, opaque), grey);
}

// Converts the pixels of a row eight at a time and returns how many it did.
// Eight pixels of the colour that ended the previous eight (a flat area) take
// its result unconverted.
__attribute__((target("avx2"))) int boost_pixels_avx2(const quint32* in, quint32* out, int count,
                                                      const BoostTables& tables)
{
    const Level* levels = tables.levels.get();
    const __m256i turn = _mm256_set1_epi32(tables.turn);
    const __m256i last = _mm256_set1_epi32(7);
    __m256i flatPixel = _mm256_setzero_si256();
    __m256i flatResult = boost_8(flatPixel, levels, turn);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        __m256i result = flatResult;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(pixel, flatPixel)) != -1) {
            result = boost_8(pixel, levels, turn);
            flatPixel = _mm256_permutevar8x32_epi32(pixel, last);
            flatResult = _mm256_permutevar8x32_epi32(result, last);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
    }
    return x;
}

bool has_avx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// The byte permute control of a sector for boost_16: per output channel the
// byte of the level (smallest channel 0, largest 2) or, at 64 + 1, the middle
// channel's high byte; alpha stays 0xff.
constexpr quint32 placement_bytes(const Placement& place)
{
    return 0xff000000u | 0u << place.min | (64u + 1u) << place.mid | 2u << place.max;
}

// boost_8 on sixteen pixels, with masks for its blends and without its
// special case of greys: a grey's divisor is made 1 and its table entry
// converts it to itself, whatever its hue ramp.
PINTAMO_AVX512 inline __m512i boost_16(__m512i pixel, const Level* levels, __m512i turn)
{
    const __m512i redBytes = _mm512_set4_epi32(int(0x8080800e), int(0x8080800a), int(0x80808006),
                                               int(0x80808002));
    const __m512i greenBytes = _mm512_set4_epi32(int(0x8080800d), int(0x80808009), int(0x80808005),
                                                 int(0x80808001));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i r = _mm512_shuffle_epi8(pixel, redBytes);
    const __m512i g = _mm512_shuffle_epi8(pixel, greenBytes);
    const __m512i b = _mm512_and_si512(pixel, _mm512_set1_epi32(0xff));
    const __m512i max = _mm512_max_epu32(r, _mm512_max_epu32(g, b));
    const __m512i spread = _mm512_sub_epi32(max, _mm512_min_epu32(r, _mm512_min_epu32(g, b)));

    // n and the hue base, red taking precedence over green. The base holds
    // the turn and one sector more, so that the turned hue is the step's
    // dividend of boost_8.
    const __mmask16 redMax = _mm512_cmpeq_epi32_mask(r, max);
    const __mmask16 greenMax = _mm512_cmpeq_epi32_mask(g, max);
    __m512i n = _mm512_mask_sub_epi32(_mm512_sub_epi32(r, g), greenMax, b, r);
    n = _mm512_mask_sub_epi32(n, redMax, g, b);
    __m512i hue = _mm512_mask_blend_epi32(greenMax, _mm512_add_epi32(turn, _mm512_set1_epi32(5 * Sector)),
                                          _mm512_add_epi32(turn, _mm512_set1_epi32(3 * Sector)));
    hue = _mm512_mask_mov_epi32(hue, redMax, _mm512_add_epi32(turn, _mm512_set1_epi32(Sector)));
    // The quotient of a negative n is the exact negation of that of -n, so
    // rounding half away from zero rounds its magnitude as the scalar code.
    const __m512 quotient = _mm512_div_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(n), _mm512_set1_ps(float(Sector))),
                                          _mm512_cvtepi32_ps(_mm512_max_epi32(spread, one)));
    const __m512i signedHalf = _mm512_ternarylogic_epi32(_mm512_castps_si512(quotient),
                                                         _mm512_set1_epi32(int(0x80000000u)),
                                                         _mm512_castps_si512(_mm512_set1_ps(0.5f)), 0xea);
    hue = _mm512_add_epi32(hue, _mm512_cvttps_epi32(_mm512_add_ps(quotient, _mm512_castsi512_ps(signedHalf))));
    const __m512i step = _mm512_srli_epi32(_mm512_mullo_epi32(hue, _mm512_set1_epi32(44740)), 28);
    const __m512i rampOrigin = _mm512_setr_epi32(0, 2 * Sector, 2 * Sector, 4 * Sector, 4 * Sector, 6 * Sector,
                                                 6 * Sector, FullTurn + 2 * Sector, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i ramp = _mm512_abs_epi32(_mm512_sub_epi32(hue, _mm512_permutexvar_epi32(step, rampOrigin)));

    const __m512i index = _mm512_add_epi32(_mm512_srli_epi32(_mm512_mullo_epi32(max, _mm512_add_epi32(max, one)), 1),
                                           spread);
    const auto* entries = reinterpret_cast<const long long*>(levels);
    const __m512i low = _mm512_i32gather_epi64(_mm512_castsi512_si256(index), entries, 8);
    const __m512i high = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(index, 1), entries, 8);
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512 span = _mm512_castsi512_ps(_mm512_permutex2var_epi32(low, evens, high));
    const __m512i level = _mm512_permutex2var_epi32(low, _mm512_add_epi32(evens, one), high);
    const __m512 top = _mm512_cvtepi32_ps(_mm512_srli_epi32(level, 8));
    const __m512 scaledRamp = _mm512_mul_ps(_mm512_cvtepi32_ps(ramp), _mm512_set1_ps(1.0f / Sector));
    const __m512i mid16 = _mm512_cvttps_epi32(
        _mm512_add_ps(_mm512_sub_ps(top, _mm512_mul_ps(span, scaledRamp)), _mm512_set1_ps(0.5f)));

    // The byte permute control per step (the steps of boost_8), plus the
    // byte offset of each pixel.
    const __m512i placementsByStep = _mm512_setr_epi32(
        int(placement_bytes(placements[5])), int(placement_bytes(placements[0])),
        int(placement_bytes(placements[1])), int(placement_bytes(placements[2])),
        int(placement_bytes(placements[3])), int(placement_bytes(placements[4])),
        int(placement_bytes(placements[5])), int(placement_bytes(placements[0])), 0, 0, 0, 0, 0, 0, 0, 0);
    const __m512i laneBytes = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                                 _mm512_set1_epi32(0x040404));
    const __m512i control = _mm512_add_epi32(_mm512_permutexvar_epi32(step, placementsByStep), laneBytes);
    return _mm512_mask2_permutex2var_epi8(level, control, 0x7777777777777777ull, mid16);
}

// Converts a row sixteen pixels at a time, only the last few under a mask:
// masked loads and stores are much slower than whole ones on large images.
// Sixteen pixels of the colour that ended the previous sixteen take its
// result unconverted.
PINTAMO_AVX512 void boost_pixels_avx512(const quint32* in, quint32* out, int count, const BoostTables& tables)
{
    const Level* levels = tables.levels.get();
    const __m512i turn = _mm512_set1_epi32(tables.turn);
    const __m512i last = _mm512_set1_epi32(15);
    __m512i flatPixel = _mm512_setzero_si512();
    __m512i flatResult = boost_16(flatPixel, levels, turn);
    for (int x = 0; x < count; x += 16) {
        const bool whole = count - x >= 16;
        const __mmask16 lanes = whole ? __mmask16(0xffff) : __mmask16((1u << (count - x)) - 1);
        const __m512i pixel = whole ? _mm512_loadu_si512(in + x) : _mm512_maskz_loadu_epi32(lanes, in + x);
        __m512i result = flatResult;
        if (_mm512_cmpneq_epi32_mask(pixel, flatPixel)) {
            result = boost_16(pixel, levels, turn);
            flatPixel = _mm512_permutexvar_epi32(last, pixel);
            flatResult = _mm512_permutexvar_epi32(last, result);
        }
        if (whole)
            _mm512_storeu_si512(out + x, result);
        else
            _mm512_mask_storeu_epi32(out + x, lanes, result);
    }
}

#endif

// One row, with the vector code where the processor has it.
void boost_row(const quint32* in, quint32* out, int count, const BoostTables& tables, MorlifyFilter::Code code)
{
    int done = 0;
#ifdef PINTAMO_BOOST_AVX2
    if (code == MorlifyFilter::Code::Fastest && has_avx512()) {
        boost_pixels_avx512(in, out, count, tables);
        return;
    }
    if (code != MorlifyFilter::Code::Portable && has_avx2())
        done = boost_pixels_avx2(in, out, count, tables);
#else
    Q_UNUSED(code);
#endif
    boost_pixels(in + done, out + done, count - done, tables);
}

} // namespace

MorlifyFilter::MorlifyFilter(QObject* parent)
    : Filter(boost, parent)
{
}

MorlifyFilter::~MorlifyFilter() = default;

void MorlifyFilter::setCode(Code code)
{
    this->code = code;
}

bool MorlifyFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                          const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const std::shared_ptr<const BoostTables> tables = boost_tables(settings.integer(0), code == Code::Fastest);
    const int width = source.width();
    const int height = source.height();
    const WritableRows resultRows(result);
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            boost_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), resultRows[y], width, *tables, code);
    }, progress);
}
