/*
 * Adds normally distributed noise that depends only on the seed, the pixel's position and the
 * settings. Both apply() and applySampled() build one Noise and call its onto() for each pixel;
 * that hashes the position and uses slices of the hash as indexes into a table of normal
 * quantiles. The first works through the picture in bands of rows, the second only at a grid's
 * positions. They share the filter's current seed, which a finished apply() replaces and
 * applySampled() only reads.
 */
#include "addnoisefilter.h"

#include "runinbands.h"
#include "samplegrid.h"
#include "writablerows.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The settings are read by their position in this list: 0 is the amount, 1 the colour switch, 2
// the seed. A change of the order must be followed in seedOf(), apply() and applySampled().
const Filter::Description addNoise = {
    QT_TRANSLATE_NOOP("Filter", "Add Noise"),
    "add-noise",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Amount"), "amount", 0, 100, 10),
     FilterParameter::yesNo(QT_TRANSLATE_NOOP("Filter", "Colour noise"), "color", true),
     FilterParameter::optionalInteger(QT_TRANSLATE_NOOP("Filter", "Seed"), "seed", 0, 2147483647)},
    QT_TRANSLATE_NOOP("Filter", "Adding noise..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

quint64 mixed(quint64 z)
{
    // Each step, a xor with a shifted copy or a product with an odd constant modulo 2^64, can be
    // reversed, so different inputs never give the same output.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The standard normal quantile of p (0 < p < 1): Acklam's rational
// approximation, within 1.2e-9 of it relatively.
double normal_quantile(double p)
{
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    // Takes q = sqrt(-2 ln p) for a small p and gives the negative quantile of the lower tail. The
    // upper tail uses the symmetry of the distribution: the quantile of p is minus that of 1 - p.
    // For p = 0.01, q is about 3.035 and the result about -2.326.
    const auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5])
            / ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    };
    constexpr double low = 0.02425;
    if (p < low)
        return tail(std::sqrt(-2 * std::log(p)));
    if (p > 1 - low)
        return -tail(std::sqrt(-2 * std::log(1 - p)));
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q
        / (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// The 64 random bits of `seed` for pixel (x, y).
quint64 pixel_hash(quint64 seed, int x, int y)
{
    // Row and column fill separate halves of the key, so no two pixels share one. The inner mixing
    // keeps seeds apart: without it, seed 1 at x = 0 would hash like seed 0 at x = 1 in the same
    // row.
    return mixed(seed ^ mixed(quint64(quint32(y)) << 32 | quint32(x)));
}

// A standard normal number for each 16 bits of a uniform hash: the quantile
// at the middle of its 1 / 65536 of probability (the extremes are +-4.3).
constexpr int quantileBits = 16;

const std::vector<float>& normal_quantiles()
{
    // Built once, on first use; other threads that arrive meanwhile wait for the static's
    // initialisation.
    static const std::vector<float> table = [] {
        std::vector<float> values(size_t(1) << quantileBits);
        // The added half keeps p strictly between 0 and 1, where the logarithms are finite.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(normal_quantile((double(i) + 0.5) / double(values.size())));
        return values;
    }();
    return table;
}

struct Noise
{
    quint64 seed;
    float amount;
    bool colour;
    // Fetched when the Noise is made, so the pixel loops read the table without going through the
    // static's check. The table is never changed, so the pointer stays valid.
    const float* quantiles = normal_quantiles().data();

    quint32 onto(quint32 pixel, int x, int y) const
    {
        const quint32 alpha = pixel >> 24;
        // A transparent pixel has no colour to recover, and the division by alpha below would be
        // by zero.
        if (alpha == 0)
            return pixel;
        // Three channels' numbers from one hash of the pixel.
        const quint64 bits = pixel_hash(seed, x, y);
        // Grey noise uses the lowest 16 bits, the same number that red gets in colour noise.
        const float grey = amount * quantiles[bits & 0xffff];
        const auto deviation = [&](int channel) {
            return colour ? amount * quantiles[(bits >> (quantileBits * channel)) & 0xffff] : grey;
        };
        // With full alpha the stored values are the plain colour, so both scalings can be left
        // out.
        if (alpha == 255) {
            const auto channel = [&](int shift, int index) {
                const float value = float((pixel >> shift) & 0xff) + deviation(index);
                // Clamped before rounding, so the cast sees 0.5 to 255.5 and gives 0 to 255: 250
                // with a deviation of 12.3 becomes 255.
                return quint32(std::clamp(value, 0.0f, 255.0f) + 0.5f);
            };
            return (pixel & 0xff000000u) | channel(16, 0) << 16 | channel(8, 1) << 8 | channel(0, 2);
        }
        // The noise is added to the plain colour, then alpha is multiplied back in. With alpha
        // 128, a stored 64 is 127.5; a deviation of 20 makes it 147.5, which is stored as 74. The
        // clamp to 255 also keeps the stored value from exceeding alpha.
        const auto channel = [&](int shift, int index) {
            const float value = float((pixel >> shift) & 0xff) * 255.0f / float(alpha) + deviation(index);
            return quint32(std::clamp(value, 0.0f, 255.0f) * float(alpha) / 255.0f + 0.5f);
        };
        return alpha << 24 | channel(16, 0) << 16 | channel(8, 1) << 8 | channel(0, 2);
    }
};

} // namespace

AddNoiseFilter::AddNoiseFilter(QObject* parent)
    : Filter(addNoise, parent)
    , currentSeed(QRandomGenerator::global()->generate64())
{
}

AddNoiseFilter::~AddNoiseFilter() = default;

quint64 AddNoiseFilter::seedOf(const FilterSettings& settings) const
{
    const QVariant given = settings.value(2);
    // An invalid value means that no seed was given; a given seed of 0 is valid and is used.
    return given.isValid() ? quint64(given.toLongLong()) : currentSeed.load();
}

bool AddNoiseFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                           const ProgressCallback& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const Noise noise = {seedOf(settings), float(settings.integer(0)), settings.isOn(1)};
    const int width = source.width();
    const int height = source.height();
    const WritableRows rows(result);
    const bool done = run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            // constScanLine() does not detach the image, so several threads can read the source at
            // once.
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
            quint32* out = rows[y];
            for (int x = 0; x < width; ++x)
                out[x] = noise.onto(in[x], x, y);
        }
    }, progress);
    // A cancelled run keeps the seed, so the next run gives the noise the preview showed. A given
    // seed leaves the current one alone.
    if (done && !settings.value(2).isValid())
        currentSeed = QRandomGenerator::global()->generate64();
    return done;
}

bool AddNoiseFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                  const FilterSettings& settings) const
{
    if (!prepareSampled(grid, result))
        return false;
    const Noise noise = {seedOf(settings), float(settings.integer(0)), settings.isOn(1)};
    for (size_t j = 0; j < grid.rows.size(); ++j) {
        // The hash needs the position in the source, not the one in the result; with j and i the
        // samples would show other noise than the run.
        const int y = grid.rows[j];
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(int(j)));
        for (size_t i = 0; i < grid.columns.size(); ++i)
            out[i] = noise.onto(in[grid.columns[i]], grid.columns[i], y);
    }
    return true;
}
