#include "paintgradient.h"

#include "runinbands.h"
#include "writablerows.h"

#include <algorithm>
#include <array>
#include <cmath>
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

} // namespace

void paint_gradient(QImage& image, const QRect& area, GradientShape shape, const QPoint& start, const QPoint& end,
                    QRgb from, QRgb to)
{
    const QRect rect = area & image.rect();
    if (rect.isEmpty())
        return;
    const std::vector<quint32> table = colour_table(from, to);
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double length2 = dx * dx + dy * dy;
    const WritableRows rows(image);
    const auto index = [](double t) { return int(std::lround(std::clamp(t, 0.0, 1.0) * (steps - 1))); };
    run_in_bands(rect.height(), band_rows(rect.height(), rect.width()), [&](int begin, int bandEnd) {
        for (int r = begin; r < bandEnd; ++r) {
            const int y = rect.top() + r;
            quint32* line = rows[y];
            const double py = y - start.y();
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const double px = x - start.x();
                double t = 1.0;
                if (length2 > 0)
                    t = shape == GradientShape::Linear ? (px * dx + py * dy) / length2
                                                       : std::sqrt((px * px + py * py) / length2);
                else if (px == 0 && py == 0)
                    t = 0.0;
                line[x] = table[size_t(index(t))];
            }
        }
    }, {});
}
