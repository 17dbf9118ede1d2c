#include "gaussianblur.h"

#include "filter.h"
#include "runinbands.h"
#include "vectorclones.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The four channels of two pixels, each in the byte order of a stored pixel:
// two lines go through the recursion together, in one register where the
// processor has AVX-512, each lane with the same steps as alone. The
// functions below pass them by value inside this file only, so the warning
// that their calling convention depends on AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Channels __attribute__((vector_size(64)));
// The causal part kept for the anticausal pass, in single precision (its
// rounding is some 1e-5 of a level): half the memory to move. Kept as eight
// floats in plain arrays, read and written unaligned.
typedef float Partial __attribute__((vector_size(32)));
constexpr size_t partialFloats = sizeof(Partial) / sizeof(float);

PINTAMO_VECTOR_STEP void keep(const Channels& value, float* at)
{
    const Partial narrowed = __builtin_convertvector(value, Partial);
    std::memcpy(at, &narrowed, sizeof(narrowed));
}

PINTAMO_VECTOR_STEP Channels kept(const float* at)
{
    Partial narrowed;
    std::memcpy(&narrowed, at, sizeof(narrowed));
    return __builtin_convertvector(narrowed, Channels);
}

// The columns a vertical band works on together: few, so that the causal
// part of a strip stays in the core's own cache.
constexpr int stripWidth = 4;

// The recursion of Deriche's fourth-order fit of the Gaussian: the causal
// part y+[n] = sum n[i] x[n - i] - sum d[i + 1] y+[n - 1 - i], the
// anticausal y-[n] = sum m[i] x[n + 1 + i] - sum d[i + 1] y-[n + 1 + i],
// the result (y+ + y-) * scale.
struct Recursion
{
    explicit Recursion(double sigma)
    {
        const double a0 = 1.680, a1 = 3.735, b0 = 1.783, b1 = 1.723, w0 = 0.6318, w1 = 1.997, c0 = -0.6803,
                     c1 = -0.2598;
        const double e0 = std::exp(-b0 / sigma), e1 = std::exp(-b1 / sigma);
        const double cos0 = std::cos(w0 / sigma), sin0 = std::sin(w0 / sigma);
        const double cos1 = std::cos(w1 / sigma), sin1 = std::sin(w1 / sigma);
        n[0] = a0 + c0;
        n[1] = e1 * (c1 * sin1 - (c0 + 2 * a0) * cos1) + e0 * (a1 * sin0 - (2 * c0 + a0) * cos0);
        n[2] = 2 * e0 * e1 * ((a0 + c0) * cos1 * cos0 - a1 * cos1 * sin0 - c1 * cos0 * sin1) + c0 * e0 * e0
            + a0 * e1 * e1;
        n[3] = e1 * e0 * e0 * (c1 * sin1 - c0 * cos1) + e0 * e1 * e1 * (a1 * sin0 - a0 * cos0);
        d[0] = -2 * e1 * cos1 - 2 * e0 * cos0;
        d[1] = 4 * cos1 * cos0 * e0 * e1 + e1 * e1 + e0 * e0;
        d[2] = -2 * cos0 * e0 * e1 * e1 - 2 * cos1 * e1 * e0 * e0;
        d[3] = e0 * e0 * e1 * e1;
        for (int i = 0; i < 3; ++i)
            m[i] = n[i + 1] - d[i] * n[0];
        m[3] = -d[3] * n[0];
        const double denominator = 1 + d[0] + d[1] + d[2] + d[3];
        causalGain = (n[0] + n[1] + n[2] + n[3]) / denominator;
        anticausalGain = (m[0] + m[1] + m[2] + m[3]) / denominator;
        scale = 1 / (causalGain + anticausalGain);
    }

    double n[4];
    double m[4];
    double d[4];
    // The parts' responses to a constant 1: where they start at a border
    // repeated outwards.
    double causalGain;
    double anticausalGain;
    double scale;
};

PINTAMO_VECTOR_STEP Channels load(quint32 first, quint32 second)
{
    return Channels {double(first & 0xff),  double((first >> 8) & 0xff),  double((first >> 16) & 0xff),
                     double(first >> 24),   double(second & 0xff),        double((second >> 8) & 0xff),
                     double((second >> 16) & 0xff), double(second >> 24)};
}

// The pixel of lanes `lane` .. `lane` + 3, rounded and clamped, each colour
// channel at most alpha.
PINTAMO_VECTOR_STEP quint32 stored(const Channels& value, int lane)
{
    const auto byte = [](double v) { return quint32(std::clamp(v + 0.5, 0.0, 255.0)); };
    const quint32 alpha = byte(value[lane + 3]);
    return alpha << 24 | std::min(byte(value[lane + 2]), alpha) << 16 | std::min(byte(value[lane + 1]), alpha) << 8
        | std::min(byte(value[lane]), alpha);
}

// Both pixels stored: the first to `first`, the second to `second` (which
// may be the same place, for a line paired with itself).
PINTAMO_VECTOR_STEP void store(const Channels& value, quint32& first, quint32& second)
{
    const quint32 one = stored(value, 0);
    const quint32 other = stored(value, 4);
    first = one;
    second = other;
}

// The last four inputs and outputs of one recursion along a line, newest
// first; at a border every one is the border pixel's steady state, as if it
// were repeated outwards without end.
struct History
{
    PINTAMO_VECTOR_STEP void start(const Channels& border, double gain)
    {
        for (int k = 0; k < 4; ++k) {
            x[k] = border;
            y[k] = border * gain;
        }
    }
    // The causal part's output for the input `x0`, taken in.
    PINTAMO_VECTOR_STEP Channels causal(const Recursion& r, const Channels& x0)
    {
        const Channels y0 = r.n[0] * x0 + r.n[1] * x[0] + r.n[2] * x[1] + r.n[3] * x[2] - feedback(r);
        push(x0, y0);
        return y0;
    }
    // The anticausal part's output before the input `x0` at the same place,
    // which is then taken in.
    PINTAMO_VECTOR_STEP Channels anticausal(const Recursion& r, const Channels& x0)
    {
        const Channels y0 = r.m[0] * x[0] + r.m[1] * x[1] + r.m[2] * x[2] + r.m[3] * x[3] - feedback(r);
        push(x0, y0);
        return y0;
    }

private:
    PINTAMO_VECTOR_STEP Channels feedback(const Recursion& r) const
    {
        return r.d[0] * y[0] + r.d[1] * y[1] + r.d[2] * y[2] + r.d[3] * y[3];
    }
    PINTAMO_VECTOR_STEP void push(const Channels& x0, const Channels& y0)
    {
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = x0;
        y[3] = y[2];
        y[2] = y[1];
        y[1] = y[0];
        y[0] = y0;
    }

    Channels x[4];
    Channels y[4];
};

// Two rows of `count` pixels each from `in` to `out` (the same row twice
// for a row alone); `causal` holds count entries of scratch.
PINTAMO_VECTOR_CLONES void blur_rows(const quint32* const in[2], quint32* const out[2], int count, const Recursion& r,
                                     float* causal)
{
    History history;
    history.start(load(in[0][0], in[1][0]), r.causalGain);
    for (int i = 0; i < count; ++i)
        keep(history.causal(r, load(in[0][i], in[1][i])), causal + size_t(i) * partialFloats);
    history.start(load(in[0][count - 1], in[1][count - 1]), r.anticausalGain);
    for (int i = count - 1; i >= 0; --i)
        store((kept(causal + size_t(i) * partialFloats) + history.anticausal(r, load(in[0][i], in[1][i]))) * r.scale, out[0][i],
              out[1][i]);
}

// The columns first .. first + stripWidth - 1 (fewer at the right edge) of
// `rows`, in place, going down all of them together so that each row's
// pixels are read once per pass; columns go in pairs, a last odd one paired
// with itself.
PINTAMO_VECTOR_CLONES void blur_strip(const WritableRows& rows, int first, int width, int height, const Recursion& r,
                                      std::vector<float>& causal)
{
    constexpr int pairs = stripWidth / 2;
    const int columns = std::min(stripWidth, width - first);
    const int used = (columns + 1) / 2;
    int left[pairs];
    int right[pairs];
    for (int p = 0; p < used; ++p) {
        left[p] = first + 2 * p;
        right[p] = std::min(left[p] + 1, first + columns - 1);
    }
    causal.resize(size_t(height) * pairs * partialFloats);
    History histories[pairs];
    for (int p = 0; p < used; ++p)
        histories[p].start(load(rows[0][left[p]], rows[0][right[p]]), r.causalGain);
    for (int row = 0; row < height; ++row) {
        const quint32* line = rows[row];
        float* out = causal.data() + size_t(row) * pairs * partialFloats;
        for (int p = 0; p < used; ++p)
            keep(histories[p].causal(r, load(line[left[p]], line[right[p]])), out + size_t(p) * partialFloats);
    }
    for (int p = 0; p < used; ++p)
        histories[p].start(load(rows[height - 1][left[p]], rows[height - 1][right[p]]), r.anticausalGain);
    for (int row = height - 1; row >= 0; --row) {
        quint32* line = rows[row];
        const float* before = causal.data() + size_t(row) * pairs * partialFloats;
        for (int p = 0; p < used; ++p)
            store((kept(before + size_t(p) * partialFloats) + histories[p].anticausal(r, load(line[left[p]], line[right[p]]))) * r.scale,
                  line[left[p]], line[right[p]]);
    }
}

int strip_count(int width)
{
    return (width + stripWidth - 1) / stripWidth;
}

} // namespace

int gaussian_blur_steps(int width, int height)
{
    return height + strip_count(width) - 1;
}

bool gaussian_blur(const QImage& source, QImage& result, double sigma, const ProgressCallback& progress)
{
    if (!Filter::prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    if (width == 0 || height == 0)
        return true;
    const Recursion recursion(std::max(sigma, 0.1));
    const WritableRows rows(result);
    const bool across = run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        std::vector<float> causal(size_t(width) * partialFloats);
        for (int y = begin; y < end; y += 2) {
            const int other = std::min(y + 1, end - 1);
            const quint32* const in[2] = {reinterpret_cast<const quint32*>(source.constScanLine(y)),
                                          reinterpret_cast<const quint32*>(source.constScanLine(other))};
            quint32* const out[2] = {rows[y], rows[other]};
            blur_rows(in, out, width, recursion, causal.data());
        }
    }, progress);
    if (!across)
        return false;
    const int strips = strip_count(width);
    const ProgressCallback downProgress = [&progress, height](int step) { return !progress || progress(height + step); };
    // A band of strips spans whole cache lines of its rows (16 pixels), so that
    // a line is fetched from memory once and its other strips find it cached.
    constexpr int lineStrips = 64 / int(sizeof(quint32)) / stripWidth;
    const int stripBand = (std::max(1, band_rows(strips, qint64(height) * stripWidth)) + lineStrips - 1) / lineStrips
        * lineStrips;
    return run_in_bands(strips, stripBand, [&](int begin, int end) {
        std::vector<float> causal;
        for (int strip = begin; strip < end; ++strip)
            blur_strip(rows, strip * stripWidth, width, height, recursion, causal);
    }, downProgress);
}
