/*
 * Each effect unpacks a picture into double-precision planes, reads its neighbourhood from one set
 * of planes and writes to a separate one, so no result feeds back into a later pixel's input. The
 * picture effects round to bytes once, at the very end, through image(); gaussian() takes and
 * returns planes, leaving rounding to its caller. Speed is given up for directness: each output
 * value is computed afresh from its neighbourhood or cell.
 */
#pragma once

// Straightforward floating-point versions of the neighbourhood effects,
// written from their definitions: every channel of the stored
// (premultiplied) values, the border pixels repeated outwards.

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace effectreference {

// The channels of a picture as doubles, [y][x][channel] with channel 0 blue
// .. 3 alpha (the stored byte order), edges read clamped.
struct Planes
{
    explicit Planes(const QImage& image)
        : width(image.width())
        , height(image.height())
        , values(size_t(width) * height * 4)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are read as raw 32-bit words, so the picture must already be in a 32-bit
                // format; nothing is converted here.
                const quint32 p = reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
                for (int c = 0; c < 4; ++c)
                    at(x, y, c) = double((p >> (8 * c)) & 0xff);
            }
    }
    Planes(int width, int height)
        : width(width)
        , height(height)
        , values(size_t(width) * height * 4)
    {
    }
    // Unlike clamped(), this does no bounds handling, so x and y must lie inside the picture.
    double& at(int x, int y, int c) { return values[(size_t(y) * width + x) * 4 + size_t(c)]; }
    double clamped(int x, int y, int c) const
    {
        // In a picture 5 wide, x = -2 reads column 0 and x = 6 reads column 4. The picture must
        // have at least one pixel, or the clamping bounds cross.
        return values[(size_t(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)) * 4 + size_t(c)];
    }
    // Rounded and clamped into bytes; colours left as they come (a rounding
    // may put one a level above alpha).
    QImage image() const
    {
        QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                quint32 p = 0;
                // Halves round up: 127.5 becomes 128. Clamping comes before the cast so that an
                // out-of-range value cannot spill into the neighbouring channels' bits.
                for (int c = 0; c < 4; ++c)
                    p |= quint32(std::clamp(std::floor(clamped(x, y, c) + 0.5), 0.0, 255.0)) << (8 * c);
                reinterpret_cast<quint32*>(out.scanLine(y))[x] = p;
            }
        return out;
    }

    int width;
    int height;
    std::vector<double> values;
};

// The exact sampled Gaussian of `sigma`, normalised, out to 6 sigmas.
inline Planes gaussian(const Planes& in, double sigma)
{
    // For sigma 1.5 this is 10, giving a kernel of 21 weights with the centre at index 10. Sigma
    // must be above zero, as the exponent divides by its square.
    const int reach = int(std::ceil(6 * sigma)) + 1;
    std::vector<double> kernel(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[size_t(i + reach)] = std::exp(-i * i / (2 * sigma * sigma));
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its value, even at
    // the repeated borders.
    for (double& k : kernel)
        k /= sum;
    Planes across(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int i = -reach; i <= reach; ++i)
                    v += kernel[size_t(i + reach)] * in.clamped(x + i, y, c);
                across.at(x, y, c) = v;
            }
    // The second pass reads the unrounded result of the first; row then column weights multiply to
    // the full two-dimensional Gaussian.
    Planes out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int i = -reach; i <= reach; ++i)
                    v += kernel[size_t(i + reach)] * across.clamped(x, y + i, c);
                out.at(x, y, c) = v;
            }
    return out;
}

inline QImage median(const QImage& source, int radius)
{
    const Planes in(source);
    Planes out(in.width, in.height);
    std::vector<double> window;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < 4; ++c) {
                window.clear();
                for (int j = -radius; j <= radius; ++j)
                    for (int i = -radius; i <= radius; ++i)
                        window.push_back(in.clamped(x + i, y + j, c));
                // The window holds an odd number of values, so the middle one is unambiguous:
                // radius 1 gives 9 values and index 4. Repeated border pixels count once per
                // repetition.
                std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
                out.at(x, y, c) = window[window.size() / 2];
            }
    return out.image();
}

// Sobel magnitude per colour channel, clamped to 255 and to alpha.
inline QImage sobel(const QImage& source)
{
    const Planes in(source);
    Planes out(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const double alpha = in.clamped(x, y, 3);
            for (int c = 0; c < 3; ++c) {
                const auto p = [&](int i, int j) { return in.clamped(x + i, y + j, c); };
                // A vertical edge stepping from 0 to 10 gives gx = 10 + 20 + 10 = 40 and gy = 0,
                // hence a magnitude of 40.
                const double gx = p(1, -1) + 2 * p(1, 0) + p(1, 1) - p(-1, -1) - 2 * p(-1, 0) - p(-1, 1);
                const double gy = p(-1, 1) + 2 * p(0, 1) + p(1, 1) - p(-1, -1) - 2 * p(0, -1) - p(1, -1);
                // Rounding happens before the minimum; alpha is a whole number, so the colour
                // stays at or below it after conversion, as premultiplied pixels require.
                out.at(x, y, c) = std::min({std::floor(std::sqrt(gx * gx + gy * gy) + 0.5), 255.0, alpha});
            }
            out.at(x, y, 3) = alpha;
        }
    return out.image();
}

inline QImage pixelate(const QImage& source, int cell)
{
    const Planes in(source);
    Planes out(in.width, in.height);
    // The cell size must be positive, or the loops would never advance.
    for (int top = 0; top < in.height; top += cell)
        for (int left = 0; left < in.width; left += cell) {
            const int right = std::min(left + cell, in.width);
            const int bottom = std::min(top + cell, in.height);
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        sum += in.clamped(x, y, c);
                // Cells cut off by the right or bottom edge average only the pixels they contain:
                // width 10 with cell 4 leaves a last cell 2 wide.
                const double mean = sum / ((right - left) * (bottom - top));
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        out.at(x, y, c) = mean;
            }
        }
    return out.image();
}

} // namespace effectreference
