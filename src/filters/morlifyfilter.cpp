#include "morlifyfilter.h"

#include "boosttables.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <memory>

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

using namespace boosting;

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
