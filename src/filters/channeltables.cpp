#include "channeltables.h"

#include "mappixels.h"

#include <algorithm>
#include <cmath>

ChannelTables::ChannelTables(const Curve& all)
    : tables {tabulate(all), {}, {}}
    , red(tables[0].data())
    , green(red)
    , blue(red)
{
}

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
    // valid premultiplied pixel) reads as the alpha.
    std::vector<quint8> table(256 * 256, 0);
    for (int alpha = 1; alpha < 256; ++alpha) {
        quint8* row = table.data() + alpha * 256;
        for (int stored = 0; stored <= alpha; ++stored) {
            const double value = std::clamp(curve(stored * 255.0 / alpha), 0.0, 255.0);
            row[stored] = quint8(std::floor(value * alpha / 255.0 + 0.5));
        }
        std::fill(row + alpha + 1, row + 256, row[alpha]);
    }
    return table;
}

bool ChannelTables::apply(const QImage& source, QImage& result, const ProgressCallback& progress) const
{
    return map_pixels(source, result, progress, [this](quint32 pixel) { return map(pixel); });
}
