#pragma once

// The boost of one pixel computed straight from its definition, with every
// power taken by std::pow and nothing tabulated: hue in hundredths of a
// degree turned by 90 * value, saturation and value in 16 bits raised to
// (1 - value / 100) / 2 and rounded half up, the middle channel from the
// hue's ramp in single precision, the low 8 bits of each channel dropped.
// Greys keep their colour; every result is opaque.

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace boostreference {

inline int round_half_up(double v)
{
    return int(std::floor(v + 0.5));
}

inline QRgb boosted(QRgb pixel, int value)
{
    constexpr int fullTurn = 36000;
    constexpr int sector = fullTurn / 6;
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    const int max = std::max({r, g, b});
    const int spread = max - std::min({r, g, b});
    if (spread == 0)
        return pixel | 0xff000000u;
    const int n = r == max ? g - b : g == max ? b - r : r - g;
    const int base = r == max ? 0 : g == max ? 2 * sector : 4 * sector;
    const int fraction = round_half_up(double(sector) * std::abs(n) / spread);
    int hue = base + (n < 0 ? -fraction : fraction) + 90 * value;
    hue = (hue % fullTurn + fullTurn) % fullTurn;
    const int hueSector = hue / sector;
    const int f = hue - hueSector * sector;
    const int ramp = (hueSector & 1) ? f : sector - f;

    const double e = (value / -100.0 + 1.0) * 0.5;
    const int value16 = round_half_up(std::pow(max / 255.0, e) * 65535);
    const double v = value16 / 65535.0;
    const int saturation16 = round_half_up(double(spread) / max * 65535);
    const double s = round_half_up(std::pow(saturation16 / 65535.0, e) * 65535) / 65535.0;
    const int largest = value16 >> 8;
    const int smallest = round_half_up(v * (1.0 - s) * 65535) >> 8;
    const float span = float(v * s * 65535);
    const int middle = int(float(value16) - span * (float(ramp) * (1.0f / sector)) + 0.5f) >> 8;
    // Largest, middle and smallest channel per sector, as red, green, blue.
    static const int order[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    const int channels[3] = {largest, middle, smallest};
    const int* o = order[hueSector];
    return qRgb(channels[o[0]], channels[o[1]], channels[o[2]]);
}

} // namespace boostreference
