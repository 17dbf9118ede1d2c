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

// The output channels that depend on the largest input channel alone (max8)
// and on it together with the spread (min8, and span for the middle channel,
// which is top - span * ramp in 16 bits).
struct Value
{
    float top;
    quint32 max8;
};

struct Level
{
    float span;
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
    const quint16* hueFraction = hue_fractions().data();

    // QColor's precision: 16-bit value and saturation, raised to e, back to 16 bits.
    const double e = (value / -100.0 + 1.0) * 0.5;
    Value values[256];
    std::vector<Level> levels(size_t(Triangle::size));
    for (int max = 0; max < 256; ++max) {
        const int value16 = round_to_int(std::pow(max / 255.0, e) * 65535);
        const double v = value16 / 65535.0;
        values[max] = {float(value16), quint32(value16) >> 8};
        for (int d = 1; d <= max; ++d) {
            const int saturation16 = round_to_int(double(d) / max * 65535);
            const double s = round_to_int(std::pow(saturation16 / 65535.0, e) * 65535) / 65535.0;
            levels[size_t(triangle.index(max, d))] = {float(v * s * 65535),
                                                      quint32(round_to_int(v * (1.0 - s) * 65535)) >> 8};
        }
    }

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
            const bool redMax = r == max;
            const bool greenMax = !redMax && g == max;
            const int n = redMax ? g - b : (greenMax ? b - r : r - g);
            const int base = redMax ? 0 : (greenMax ? 2 * Sector : 4 * Sector);
            const int fraction = hueFraction[triangle.index(spread, n < 0 ? -n : n)];
            int hue = base + (n < 0 ? -fraction : fraction) + turn;
            hue += FullTurn & -int(hue < 0);
            hue -= FullTurn & -int(hue >= FullTurn);

            const int sector = hue / Sector;
            const int f = hue - sector * Sector;
            const int ramp = (sector & 1) ? f : Sector - f;
            const Value& top = values[max];
            const Level& level = levels[size_t(triangle.index(max, spread))];
            const quint32 mid = quint32(int(top.top - level.span * (float(ramp) * (1.0f / Sector)) + 0.5f)) >> 8;
            const Placement& place = placements[sector];
            out[x] = lastResult = 0xff000000u | (top.max8 << place.max) | (mid << place.mid)
                | (level.min8 << place.min);
        }
        if (!progress(y))
            return false;
    }
    return true;
}
