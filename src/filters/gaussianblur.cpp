#include "gaussianblur.h"

#include "filter.h"
#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The four channels of a pixel, in the byte order of a stored pixel. The
// functions below pass them by value inside this file only, so the warning
// that their calling convention depends on AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Channels __attribute__((vector_size(32)));
// The causal part kept for the anticausal pass, in single precision (its
// rounding is some 1e-5 of a level): half the memory to move.
typedef float Partial __attribute__((vector_size(16)));

Partial narrowed(const Channels& value)
{
    return __builtin_convertvector(value, Partial);
}

Channels widened(const Partial& value)
{
    return __builtin_convertvector(value, Channels);
}

// The line functions are also built for AVX2, four doubles to an
// instruction, and the processor's best is picked at start-up; neither fuses
// a multiply with an add, so both give the same bytes.
#if defined(__x86_64__) && !defined(__clang__)
#define PINTAMO_LINE_CODE __attribute__((target_clones("avx2", "default")))
#else
#define PINTAMO_LINE_CODE
#endif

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

Channels load(quint32 pixel)
{
    return Channels {double(pixel & 0xff), double((pixel >> 8) & 0xff), double((pixel >> 16) & 0xff),
                     double(pixel >> 24)};
}

// Rounded and clamped, each colour channel at most alpha.
quint32 store(const Channels& value)
{
    const auto byte = [](double v) { return quint32(std::clamp(v + 0.5, 0.0, 255.0)); };
    const quint32 alpha = byte(value[3]);
    return alpha << 24 | std::min(byte(value[2]), alpha) << 16 | std::min(byte(value[1]), alpha) << 8
        | std::min(byte(value[0]), alpha);
}

// The last four inputs and outputs of one recursion along a line, newest
// first; at a border every one is the border pixel's steady state, as if it
// were repeated outwards without end.
struct History
{
    void start(const Channels& border, double gain)
    {
        for (int k = 0; k < 4; ++k) {
            x[k] = border;
            y[k] = border * gain;
        }
    }
    // The causal part's output for the input `x0`, taken in.
    Channels causal(const Recursion& r, const Channels& x0)
    {
        const Channels y0 = r.n[0] * x0 + r.n[1] * x[0] + r.n[2] * x[1] + r.n[3] * x[2] - feedback(r);
        push(x0, y0);
        return y0;
    }
    // The anticausal part's output before the input `x0` at the same place,
    // which is then taken in.
    Channels anticausal(const Recursion& r, const Channels& x0)
    {
        const Channels y0 = r.m[0] * x[0] + r.m[1] * x[1] + r.m[2] * x[2] + r.m[3] * x[3] - feedback(r);
        push(x0, y0);
        return y0;
    }

private:
    Channels feedback(const Recursion& r) const
    {
        return r.d[0] * y[0] + r.d[1] * y[1] + r.d[2] * y[2] + r.d[3] * y[3];
    }
    void push(const Channels& x0, const Channels& y0)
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

// One row of `count` pixels from `in` to `out`; `causal` holds count
// entries of scratch.
PINTAMO_LINE_CODE void blur_row(const quint32* in, quint32* out, int count, const Recursion& r, Partial* causal)
{
    History history;
    history.start(load(in[0]), r.causalGain);
    for (int i = 0; i < count; ++i)
        causal[i] = narrowed(history.causal(r, load(in[i])));
    history.start(load(in[count - 1]), r.anticausalGain);
    for (int i = count - 1; i >= 0; --i)
        out[i] = store((widened(causal[i]) + history.anticausal(r, load(in[i]))) * r.scale);
}

// The columns first .. first + stripWidth - 1 (fewer at the right edge) of
// `rows`, in place, going down all of them together so that each row's
// pixels are read once per pass.
PINTAMO_LINE_CODE void blur_strip(const WritableRows& rows, int first, int width, int height, const Recursion& r,
                                  std::vector<Partial>& causal)
{
    const int columns = std::min(stripWidth, width - first);
    causal.resize(size_t(height) * stripWidth);
    History histories[stripWidth];
    for (int c = 0; c < columns; ++c)
        histories[c].start(load(rows[0][first + c]), r.causalGain);
    for (int row = 0; row < height; ++row) {
        const quint32* line = rows[row] + first;
        Partial* out = causal.data() + size_t(row) * stripWidth;
        for (int c = 0; c < columns; ++c)
            out[c] = narrowed(histories[c].causal(r, load(line[c])));
    }
    for (int c = 0; c < columns; ++c)
        histories[c].start(load(rows[height - 1][first + c]), r.anticausalGain);
    for (int row = height - 1; row >= 0; --row) {
        quint32* line = rows[row] + first;
        const Partial* before = causal.data() + size_t(row) * stripWidth;
        for (int c = 0; c < columns; ++c)
            line[c] = store((widened(before[c]) + histories[c].anticausal(r, load(line[c]))) * r.scale);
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
        std::vector<Partial> causal(static_cast<size_t>(width));
        for (int y = begin; y < end; ++y)
            blur_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), rows[y], width, recursion,
                     causal.data());
    }, progress);
    if (!across)
        return false;
    const int strips = strip_count(width);
    const ProgressCallback downProgress = [&progress, height](int step) { return !progress || progress(height + step); };
    return run_in_bands(strips, std::max(1, band_rows(strips, qint64(height) * stripWidth)), [&](int begin, int end) {
        std::vector<Partial> causal;
        for (int strip = begin; strip < end; ++strip)
            blur_strip(rows, strip * stripWidth, width, height, recursion, causal);
    }, downProgress);
}
