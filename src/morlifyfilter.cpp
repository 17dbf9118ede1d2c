#include "morlifyfilter.h"

#include "canvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// The conversion keeps QColor's precision: the hue in hundredths of a degree,
// saturation, value and the channels in 16 bits, the low 8 bits of each
// channel dropped at the end. Everything that depends on the largest channel
// and the channel spread alone is tabulated once per run, so a pixel costs a
// few integer operations, two table reads and one multiply-add.

namespace {

constexpr int FullTurn = 36000;  // hundredths of a degree
constexpr int Sector = FullTurn / 6;

// The result for one (largest channel, spread) pair: the largest and smallest
// output channel, and the middle one as top - span * ramp in 16 bits.
struct Level
{
    float top;
    float span;
    quint32 max8;
    quint32 min8;
};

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
    return int(std::floor(v + 0.5));
}

// hueFraction[spread * 256 + n]: n / spread of a sector, in hundredths of a degree.
const std::vector<quint16>& hue_fractions()
{
    static const std::vector<quint16> table = [] {
        std::vector<quint16> t(256 * 256, 0);
        for (int d = 1; d < 256; ++d)
            for (int n = 0; n <= d; ++n)
                t[d * 256 + n] = quint16(round_to_int(double(Sector) * n / d));
        return t;
    }();
    return table;
}

// levels[max * 256 + spread] for the exponent e, spread 1 to max.
std::vector<Level> boosted_levels(double e)
{
    std::vector<Level> levels(256 * 256);
    for (int max = 1; max < 256; ++max) {
        const int value16 = round_to_int(std::pow(max / 255.0, e) * 65535);
        const double v = value16 / 65535.0;
        for (int d = 1; d <= max; ++d) {
            const int saturation16 = round_to_int(double(d) / max * 65535);
            const int boosted16 = round_to_int(std::pow(saturation16 / 65535.0, e) * 65535);
            const double s = boosted16 / 65535.0;
            Level& level = levels[max * 256 + d];
            level.top = float(value16);
            level.span = float(v * s * 65535);
            level.max8 = quint32(value16) >> 8;
            level.min8 = quint32(round_to_int(v * (1.0 - s) * 65535)) >> 8;
        }
    }
    return levels;
}

} // namespace

MorlifyFilter::MorlifyFilter(QWidget* parent)
    : Filter(parent)
{
}

MorlifyFilter::~MorlifyFilter() = default;

void MorlifyFilter::run(Canvas* canvas, bool repeat)
{
    if (!askParameter(repeat, QStringLiteral("Morlify"), QStringLiteral("Value"), 1, 100, &value))
        return;
    const int v = value;
    runSteps(canvas, QStringLiteral("Morlifying..."), canvas->image().height() - 1,
             [v](const QImage& source, QImage& result, const FilterProgress& progress) {
                 return apply(source, result, v, progress);
             });
}

bool MorlifyFilter::apply(const QImage& source, QImage& result, int value, const FilterProgress& progress)
{
    prepareResult(source, result);
    const std::vector<quint16>& hueFraction = hue_fractions();
    const std::vector<Level> levels = boosted_levels((value / -100.0 + 1.0) * 0.5);
    // value / 400 of a turn is exactly 90 * value hundredths of a degree.
    const int turn = 90 * value;
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        // Runs of one colour (flat areas) are converted once.
        quint32 lastPixel = ~in[0];
        quint32 lastResult = 0;
        for (int x = 0; x < width; ++x) {
            const quint32 pixel = in[x];
            if (pixel == lastPixel) {
                out[x] = lastResult;
                continue;
            }
            lastPixel = pixel;
            const int r = (pixel >> 16) & 0xff;
            const int g = (pixel >> 8) & 0xff;
            const int b = pixel & 0xff;
            const int max = std::max(r, std::max(g, b));
            const int spread = max - std::min(r, std::min(g, b));
            if (spread == 0) {
                out[x] = lastResult = pixel | 0xff000000u;
                continue;
            }
            // Hue from the sector of the largest channel, red taking precedence.
            int base = 0;
            int n = g - b;
            if (r != max) {
                base = g == max ? 2 * Sector : 4 * Sector;
                n = g == max ? b - r : r - g;
            }
            const int fraction = hueFraction[spread * 256 + std::abs(n)];
            int hue = base + (n < 0 ? -fraction : fraction) + turn;
            if (hue < 0)
                hue += FullTurn;
            else if (hue >= FullTurn)
                hue -= FullTurn;

            const int sector = hue / Sector;
            const int f = hue - sector * Sector;
            const int ramp = (sector & 1) ? f : Sector - f;
            const Level& level = levels[max * 256 + spread];
            const quint32 mid = quint32(int(level.top - level.span * (float(ramp) * (1.0f / Sector)) + 0.5f)) >> 8;
            const Placement& place = placements[sector];
            out[x] = lastResult = 0xff000000u | (level.max8 << place.max) | (mid << place.mid)
                | (level.min8 << place.min);
        }
        if (!progress(y))
            return false;
    }
    return true;
}
