#include "paintgradient.h"

#include "runinbands.h"
#include "writablerows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The colours for t = i / (steps - 1): a table lookup instead of four
// multiplications a pixel. The steps are fine enough that a lookup is never
// a level away from the exact colour's rounding of 8-bit channels but for ties.
constexpr int steps = 4096;

std::vector<quint32> colour_table(QRgb from, QRgb to)
{
    std::vector<quint32> table(steps);
    for (int i = 0; i < steps; ++i) {
        const double t = double(i) / (steps - 1);
        quint32 pixel = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const double a = double((from >> shift) & 0xff);
            const double b = double((to >> shift) & 0xff);
            pixel |= quint32(std::lround(a + (b - a) * t)) << shift;
        }
        table[size_t(i)] = pixel;
    }
    return table;
}

// The smallest whole q with q * d >= a * b, for positive a, b and d with
// a * d below 2^63, without forming a * b: b = bq * d + br.
qint64 ceiling_of_product(qint64 a, qint64 b, qint64 d)
{
    const qint64 bq = b / d;
    const qint64 br = b % d;
    return a * bq + (a * br + d - 1) / d;
}

// Where each step of the table begins, in a whole measure m of a pixel's
// place that grows with t: the pixel's step is the largest i with
// starts[i] <= m; starts[0] lies below every m and starts[steps] above, so
// that a walk along them needs no other bound. Linear: m = (p - start) .
// (end - start), t = m / |end - start|^2. Radial: m = |p - start|^2, t =
// sqrt(m / |end - start|^2). t * (steps - 1) rounded half up reaches step i
// from t = (i - 1/2) / (steps - 1) on, which in whole numbers is where each
// start lies, exactly.
std::vector<qint64> step_starts(GradientShape shape, qint64 length2)
{
    std::vector<qint64> starts(steps + 1);
    starts[0] = std::numeric_limits<qint64>::min();
    starts[steps] = std::numeric_limits<qint64>::max();
    const qint64 last2 = 2 * (steps - 1);
    for (int i = 1; i < steps; ++i) {
        const qint64 odd = 2 * i - 1;
        starts[size_t(i)] = shape == GradientShape::Linear ? ceiling_of_product(odd, length2, last2)
                                                           : ceiling_of_product(odd * odd, length2, last2 * last2);
    }
    return starts;
}

// The step of measure m.
inline int step_of(const std::vector<qint64>& starts, qint64 m)
{
    return int(std::upper_bound(starts.begin() + 1, starts.end() - 1, m) - (starts.begin() + 1));
}

// Writes `count` pixels from `out` on, the first of measure m and step
// `step`, each next one's measure `delta` more, `delta` growing by `growth`
// a pixel. `rising`: no measure is below the one before it; otherwise none
// is above. Leaves m, delta and step those of the pixel after them.
template <bool rising>
inline void walk_row(const qint64* starts, const quint32* table, quint32* out, int count, qint64& m,
                     qint64& delta, qint64 growth, int& step)
{
    for (int i = 0; i < count; ++i) {
        if (rising) {
            while (starts[step + 1] <= m)
                ++step;
        } else {
            while (starts[step] > m)
                --step;
        }
        out[i] = table[step];
        m += delta;
        delta += growth;
    }
}

} // namespace

void paint_gradient(QImage& image, const QRect& area, GradientShape shape, const QPoint& start, const QPoint& end,
                    QRgb from, QRgb to)
{
    const QRect rect = area & image.rect();
    if (rect.isEmpty())
        return;
    const std::vector<quint32> table = colour_table(from, to);
    const qint64 dx = end.x() - start.x();
    const qint64 dy = end.y() - start.y();
    const qint64 length2 = dx * dx + dy * dy;
    const std::vector<qint64> starts = length2 > 0 ? step_starts(shape, length2) : std::vector<qint64>();
    const WritableRows rows(image);
    run_in_bands(rect.height(), band_rows(rect.height(), rect.width()), [&](int begin, int bandEnd) {
        for (int r = begin; r < bandEnd; ++r) {
            const int y = rect.top() + r;
            quint32* line = rows[y] + rect.left();
            const qint64 py = y - start.y();
            qint64 px = rect.left() - start.x();
            if (length2 == 0) {
                // Every pixel is the far end but the start itself.
                std::fill(line, line + rect.width(), table[steps - 1]);
                if (py == 0 && px <= 0 && -px < rect.width())
                    line[-px] = table[0];
                continue;
            }
            const qint64* first = starts.data();
            if (shape == GradientShape::Linear) {
                // m moves by dx a pixel, one way along the whole row.
                qint64 m = px * dx + py * dy;
                qint64 delta = dx;
                int step = step_of(starts, m);
                if (dx >= 0)
                    walk_row<true>(first, table.data(), line, rect.width(), m, delta, 0, step);
                else
                    walk_row<false>(first, table.data(), line, rect.width(), m, delta, 0, step);
            } else {
                // m moves by 2 px + 1 from one pixel to the next: down
                // until the start's column, then up.
                qint64 m = px * px + py * py;
                qint64 delta = 2 * px + 1;
                int step = step_of(starts, m);
                const int falling = int(std::clamp<qint64>(1 - px, 0, rect.width()));
                walk_row<false>(first, table.data(), line, falling, m, delta, 2, step);
                walk_row<true>(first, table.data(), line + falling, rect.width() - falling, m, delta, 2, step);
            }
        }
    }, {});
}
