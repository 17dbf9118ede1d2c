#include "boosttables.h"

#include "roundhalfup.h"
#include "runinbands.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace boosting {

namespace {

int round_to_int(double v)
{
    return int(round_half_up(v));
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


// The entry of a pair whose boosted saturation is s16 / 65535, in a row whose
// largest channel becomes value16.
Level level_of(int value16, int s16)
{
    const double v = value16 / 65535.0;
    const double s = s16 / 65535.0;
    return {float(v * s * 65535), quint32(value16) << 8 | quint32(round_to_int(v * (1.0 - s) * 65535)) >> 8};
}

#ifdef PINTAMO_BOOST_AVX2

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

} // namespace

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

bool has_avx512()
{
#ifdef PINTAMO_BOOST_AVX2
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
    return supported;
#else
    return false;
#endif
}

BoostTables::BoostTables(int value, bool vector)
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

} // namespace boosting
