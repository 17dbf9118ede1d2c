/*
 * Turns curves into byte tables indexed by alpha and stored premultiplied value, so that mapping a
 * pixel needs no curve call or division. The constructors fill the tables; mapping afterwards only
 * reads them. apply() has map_rows() call mapRow() for the rows, which takes sixteen opaque pixels
 * at a time with AVX-512 where the processor has it and uses map() for the rest.
 */
#include "channeltables.h"

#include "maprows.h"
#include "runinbands.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PINTAMO_TABLES_AVX512 1
#endif

namespace {

#ifdef PINTAMO_TABLES_AVX512

#define PINTAMO_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One 256-entry table in four registers.
struct Registers
{
    __m512i quarter[4];
};

PINTAMO_AVX512_VBMI Registers load_table(const quint8* table)
{
    return {{_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
             _mm512_loadu_si512(table + 192)}};
}

// Every byte of `bytes` looked up in `table`: its low seven bits pick the
// entry in each half, its high bit the half.
PINTAMO_AVX512_VBMI __m512i look_up(const Registers& table, __m512i bytes)
{
    // Byte 200 has low seven bits 72, which is entry 8 of the second register of a pair. Its high
    // bit is set, so the upper pair wins: 192 + 8 = 200.
    const __m512i low = _mm512_permutex2var_epi8(table.quarter[0], bytes, table.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(table.quarter[2], bytes, table.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(bytes), low, high);
}

// The pixels of a run of sixteen that are not all opaque go through `map`.
template <class Map>
PINTAMO_AVX512_VBMI void map_row_avx512(const quint32* in, quint32* out, int count, const quint8* red,
                                        const quint8* green, const quint8* blue, const Map& map)
{
    const Registers redTable = load_table(red);
    const Registers greenTable = load_table(green);
    const Registers blueTable = load_table(blue);
    const __m512i opaque = _mm512_set1_epi32(int(0xff000000u));
    // Bytes of a stored pixel: blue, green, red, alpha.
    constexpr __mmask64 greenBytes = 0x2222222222222222ull;
    constexpr __mmask64 redBytes = 0x4444444444444444ull;
    constexpr __mmask64 alphaBytes = 0x8888888888888888ull;
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m512i pixels = _mm512_loadu_si512(in + x);
        // The registers hold only the rows for alpha 255, so one translucent pixel sends its whole
        // run through `map`.
        if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(pixels, opaque), opaque) != 0xffff) {
            for (int i = x; i < x + 16; ++i)
                out[i] = map(in[i]);
            continue;
        }
        // Each lookup covers all 64 bytes, and the masks then keep the bytes of the right channel.
        // The alpha bytes come back unchanged from the source.
        __m512i mapped = look_up(blueTable, pixels);
        mapped = _mm512_mask_blend_epi8(greenBytes, mapped, look_up(greenTable, pixels));
        mapped = _mm512_mask_blend_epi8(redBytes, mapped, look_up(redTable, pixels));
        mapped = _mm512_mask_blend_epi8(alphaBytes, mapped, pixels);
        _mm512_storeu_si512(out + x, mapped);
    }
    // The last count % 16 pixels.
    for (; x < count; ++x)
        out[x] = map(in[x]);
}

// Must be true before map_row_avx512() is called, as its instructions would fault elsewhere. The
// features match those in PINTAMO_AVX512_VBMI.
bool has_avx512_vbmi()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
    return supported;
}

#endif

} // namespace

// One curve for all channels is tabulated once, and the three pointers share that table.
ChannelTables::ChannelTables(const Curve& all)
    : tables {tabulate(all), {}, {}}
    , red(tables[0].data())
    , green(red)
    , blue(red)
{
}

// Inside the initialisers' arguments `red`, `green` and `blue` are the curve parameters, not the
// pointers of the same names.
ChannelTables::ChannelTables(const Curve& red, const Curve& green, const Curve& blue)
    : tables {tabulate(red), tabulate(green), tabulate(blue)}
    , red(tables[0].data())
    , green(tables[1].data())
    , blue(tables[2].data())
{
}

std::vector<quint8> ChannelTables::tabulate(const Curve& curve)
{
    // Row 0 (transparent) stays 0. A stored value above its alpha (not a
    // valid premultiplied pixel) reads as the alpha. The rows are
    // independent, so they are filled on all threads.
    std::vector<quint8> table(256 * 256, 0);
    // Bands cover 0..254 and are shifted by one to alpha 1..255, which keeps alpha 0 out of the
    // division. The curve is called from several threads at once, so it must not change shared
    // state.
    run_in_bands(255, 16, [&](int begin, int end) {
        for (int alpha = begin + 1; alpha <= end; ++alpha) {
            quint8* row = table.data() + alpha * 256;
            for (int stored = 0; stored <= alpha; ++stored) {
                // The curve sees the un-premultiplied value: stored 64 at alpha 128 is 127.5. An
                // unchanged 127.5 goes back to 127.5 * 128 / 255 = 64. Clamping to 255 also keeps
                // the result from exceeding alpha.
                const double value = std::clamp(curve(stored * 255.0 / alpha), 0.0, 255.0);
                row[stored] = quint8(std::floor(value * alpha / 255.0 + 0.5));
            }
            std::fill(row + alpha + 1, row + 256, row[alpha]);
        }
    }, ProgressCallback());
    return table;
}

void ChannelTables::mapRow(const quint32* in, quint32* out, int count) const
{
    const auto map = [this](quint32 pixel) { return this->map(pixel); };
#ifdef PINTAMO_TABLES_AVX512
    if (has_avx512_vbmi()) {
        // Row 255 of each table, where stored and un-premultiplied values are the same.
        const size_t opaqueRow = 255 * 256;
        map_row_avx512(in, out, count, red + opaqueRow, green + opaqueRow, blue + opaqueRow, map);
        return;
    }
#endif
    for (int x = 0; x < count; ++x)
        out[x] = map(in[x]);
}

bool ChannelTables::apply(const QImage& source, QImage& result, const ProgressCallback& progress) const
{
    return map_rows(source, result, progress,
                    [this](const quint32* in, quint32* out, int count) { mapRow(in, out, count); });
}
