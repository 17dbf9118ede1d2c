#include "roundpen.h"

#include <algorithm>
#include <cmath>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// How far inside and outside an edge the geometry leaves the pixels to the
// distance: far more than the rounding of either, so that a pixel it calls
// covered or not is so by the distance too.
constexpr double margin = 1e-3;

// The coverage at distance d, as a byte.
inline uchar coverage_at(double d, double inner, double radius)
{
    double coverage = 0;
    if (d <= inner) {
        coverage = 1;
    } else if (d < radius) {
        const double s = 1 - (d - inner) / (radius - inner);
        coverage = s * s * (3 - 2 * s);
    }
    return uchar(std::lround(coverage * 255));
}

// The coverage of the pixel at (px, py) from `from`.
inline uchar pixel_coverage(double px, double py, double dx, double dy, double length2, double inner, double radius)
{
    const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx;
    const double ey = py - t * dy;
    return coverage_at(std::sqrt(ex * ex + ey * ey), inner, radius);
}

#ifdef __x86_64__
// Four pixels at once with the same operations, in the same order, as the
// scalar code, so with the same results: IEEE arithmetic rounds each
// operation alike in either form, nothing is fused, and lround's halves up is
// floor plus whether the fraction (exact) reaches one half. Needs length2 > 0;
// returns how many pixels it did, a multiple of four.
__attribute__((target("avx2"))) int coverage_avx2(int x, double fromX, double py, double dx, double dy,
                                                   double length2, double inner, double radius, int count, uchar* out)
{
    const __m256d step = _mm256_set_pd(3, 2, 1, 0);
    const __m256d vfromX = _mm256_set1_pd(fromX);
    const __m256d vdx = _mm256_set1_pd(dx);
    const __m256d vdy = _mm256_set1_pd(dy);
    const __m256d vpy = _mm256_set1_pd(py);
    const __m256d vlength2 = _mm256_set1_pd(length2);
    const __m256d vinner = _mm256_set1_pd(inner);
    const __m256d vradius = _mm256_set1_pd(radius);
    const __m256d width = _mm256_set1_pd(radius - inner);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1);
    const __m256d two = _mm256_set1_pd(2);
    const __m256d three = _mm256_set1_pd(3);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d full = _mm256_set1_pd(255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d vpx = _mm256_sub_pd(_mm256_add_pd(_mm256_set1_pd(x + i), step), vfromX);
        __m256d t = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(vpx, vdx), _mm256_mul_pd(vpy, vdy)), vlength2);
        t = _mm256_min_pd(_mm256_max_pd(t, zero), one);
        const __m256d ex = _mm256_sub_pd(vpx, _mm256_mul_pd(t, vdx));
        const __m256d ey = _mm256_sub_pd(vpy, _mm256_mul_pd(t, vdy));
        const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)));
        const __m256d s = _mm256_sub_pd(one, _mm256_div_pd(_mm256_sub_pd(d, vinner), width));
        const __m256d smooth = _mm256_mul_pd(_mm256_mul_pd(s, s), _mm256_sub_pd(three, _mm256_mul_pd(two, s)));
        __m256d coverage = _mm256_and_pd(smooth, _mm256_cmp_pd(d, vradius, _CMP_LT_OQ));
        coverage = _mm256_blendv_pd(coverage, one, _mm256_cmp_pd(d, vinner, _CMP_LE_OQ));
        const __m256d v = _mm256_mul_pd(coverage, full);
        const __m256d whole = _mm256_floor_pd(v);
        const __m256d up = _mm256_and_pd(one, _mm256_cmp_pd(_mm256_sub_pd(v, whole), half, _CMP_GE_OQ));
        const __m128i bytes = _mm256_cvttpd_epi32(_mm256_add_pd(whole, up));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(packed);
        __builtin_memcpy(out + i, &four, 4);
    }
    return i;
}
#endif

} // namespace

RoundPen::RoundPen(const QPointF& from, const QPointF& to, double diameter, bool soft)
    : from(from)
    , dx(to.x() - from.x())
    , dy(to.y() - from.y())
    , length2(dx * dx + dy * dy)
    , radius(std::max(diameter, 1.0) / 2)
    , inner(soft ? radius / 2 : radius)
{
    const int left = int(std::floor(std::min(from.x(), to.x()) - radius));
    const int top = int(std::floor(std::min(from.y(), to.y()) - radius));
    const int right = int(std::ceil(std::max(from.x(), to.x()) + radius));
    const int bottom = int(std::ceil(std::max(from.y(), to.y()) + radius));
    box = QRect(QPoint(left, top), QPoint(right, bottom));
    if (length2 > 0) {
        length = std::sqrt(length2);
        ux = dx / length;
        uy = dy / length;
    }
}

void RoundPen::interval(int y, double reach, double* lo, double* hi) const
{
    *lo = HUGE_VAL;
    *hi = -HUGE_VAL;
    if (reach <= 0)
        return;
    const double py = y - from.y();
    // The discs around both ends.
    for (const double end : {0.0, 1.0}) {
        const double ey = py - end * dy;
        const double w2 = reach * reach - ey * ey;
        if (w2 < 0)
            continue;
        const double w = std::sqrt(w2);
        *lo = std::min(*lo, from.x() + end * dx - w);
        *hi = std::max(*hi, from.x() + end * dx + w);
    }
    if (length2 == 0)
        return;
    // The band along the segment: 0 <= (p - from) . u <= length and
    // |(p - from) . n| <= reach, u the segment's direction, n its normal.
    // Each is linear in x along the row.
    double bandLo = -HUGE_VAL;
    double bandHi = HUGE_VAL;
    // a x + b within [low, high].
    const auto limit = [&](double a, double b, double low, double high) {
        if (a == 0) {
            if (b < low || b > high)
                bandLo = HUGE_VAL;
            return;
        }
        const double x1 = (low - b) / a;
        const double x2 = (high - b) / a;
        bandLo = std::max(bandLo, std::min(x1, x2));
        bandHi = std::min(bandHi, std::max(x1, x2));
    };
    limit(ux, py * uy, 0, length);
    limit(-uy, py * ux, -reach, reach);
    if (bandLo <= bandHi) {
        *lo = std::min(*lo, from.x() + bandLo);
        *hi = std::max(*hi, from.x() + bandHi);
    }
}

RoundPen::Run RoundPen::run(int y) const
{
    Run run{0, -1, 0, -1};
    if (y < box.top() || y > box.bottom())
        return run;
    double lo = 0;
    double hi = 0;
    interval(y, radius + margin, &lo, &hi);
    if (lo > hi)
        return run;
    run.first = int(std::max(std::ceil(lo), double(box.left())));
    run.last = int(std::min(std::floor(hi), double(box.right())));
    interval(y, inner - margin, &lo, &hi);
    if (lo <= hi) {
        run.fullFirst = int(std::max(std::ceil(lo), double(run.first)));
        run.fullLast = int(std::min(std::floor(hi), double(run.last)));
    }
    return run;
}

void RoundPen::coverage(int x, int y, int count, uchar* out) const
{
    const double py = y - from.y();
    int i = 0;
#ifdef __x86_64__
    if (length2 > 0 && __builtin_cpu_supports("avx2"))
        i = coverage_avx2(x, from.x(), py, dx, dy, length2, inner, radius, count, out);
#endif
    for (; i < count; ++i)
        out[i] = pixel_coverage((x + i) - from.x(), py, dx, dy, length2, inner, radius);
}
