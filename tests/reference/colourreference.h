/*
 * Applies colour formulas to whole images in double precision. changed() is the loop: each pixel
 * passes through unpremultiplied(), the given function and premultiplied(), and perChannel()
 * adapts a one-channel formula to it. Formulas may overshoot 0..255, as premultiplied() clamps at
 * the end. hueSaturation() goes through toHsl() and fromHsl(), which work in 0..1.
 */
#pragma once

// Floating-point versions of the adjustments, written from their formulas:
// a pixel is un-premultiplied exactly (c * 255 / alpha), changed in double
// precision, clamped, premultiplied and rounded to nearest once at the end.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>

namespace colourreference {

// Un-premultiplied colour, 0..255 per channel, and alpha.
struct Colour
{
    double r, g, b, a;
};

inline Colour unpremultiplied(QRgb pixel)
{
    const double a = qAlpha(pixel);
    // A fully transparent pixel has no colour to recover, and dividing by its alpha would fail.
    if (a == 0)
        return {0, 0, 0, 0};
    return {qRed(pixel) * 255.0 / a, qGreen(pixel) * 255.0 / a, qBlue(pixel) * 255.0 / a, a};
}

inline QRgb premultiplied(const Colour& colour)
{
    // Clamping before the multiplication keeps every channel at or below alpha: 300 at alpha 128
    // is stored as 128.
    const auto stored = [&colour](double v) {
        return int(std::floor(std::clamp(v, 0.0, 255.0) * colour.a / 255.0 + 0.5));
    };
    return qRgba(stored(colour.r), stored(colour.g), stored(colour.b), int(colour.a));
}

// `source` with every pixel's colour through `change`.
inline QImage changed(const QImage& source, const std::function<Colour(const Colour&)>& change)
{
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        // The cast reads 32-bit pixels, so `source` must already be in a premultiplied ARGB32
        // layout.
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            out[x] = premultiplied(change(unpremultiplied(in[x])));
    }
    return result;
}

// The same function on each of red, green and blue.
inline QImage perChannel(const QImage& source, const std::function<double(double)>& f)
{
    return changed(source, [&f](const Colour& c) { return Colour {f(c.r), f(c.g), f(c.b), c.a}; });
}

inline double luma(const Colour& c)
{
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

inline double brightnessContrast(double v, int brightness, int contrast)
{
    // The slope below would divide by zero here; its limit is a hard threshold, and brightness no
    // longer counts.
    if (contrast == 100)
        return v > 127.5 ? 255 : 0;
    // Slope around the midpoint: -100 gives 0, 0 gives 1, 50 gives 2. At contrast 50, 200 becomes
    // 72.5 * 2 + 127.5 = 272.5.
    const double f = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - contrast);
    return (v - 127.5) * f + 127.5 + 2.55 * brightness;
}

inline double levels(double v, int inBlack, int inWhite, double gamma, int outBlack, int outWhite)
{
    // Needs inWhite above inBlack. For inputs 50 to 200, 125 gives t = 0.5, which gamma 2 lifts to
    // about 0.71.
    const double t = std::clamp((v - inBlack) / double(inWhite - inBlack), 0.0, 1.0);
    return outBlack + (outWhite - outBlack) * std::pow(t, 1.0 / gamma);
}

inline double posterize(double v, int n)
{
    // The inner rounding picks one of n steps, the outer a whole level: with n = 4, 100 goes to
    // step 1, which is 85. n must be at least 2.
    return std::round(std::round(v * (n - 1) / 255.0) * 255.0 / (n - 1));
}

// HSL, all parts 0..1.
struct Hsl
{
    double h, s, l;
};

inline Hsl toHsl(const Colour& c)
{
    const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    Hsl hsl {0, 0, (high + low) / 2};
    const double d = high - low;
    // A grey has no hue; returning here also avoids dividing by zero.
    if (d <= 0)
        return hsl;
    hsl.s = hsl.l > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
        hsl.h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        hsl.h = (b - r) / d + 2;
    else
        hsl.h = (r - g) / d + 4;
    hsl.h /= 6;
    return hsl;
}

inline Colour fromHsl(const Hsl& hsl, double a)
{
    if (hsl.s == 0)
        return {hsl.l * 255, hsl.l * 255, hsl.l * 255, a};
    const double q = hsl.l < 0.5 ? hsl.l * (1 + hsl.s) : hsl.l + hsl.s - hsl.l * hsl.s;
    const double p = 2 * hsl.l - q;
    const auto channel = [p, q](double t) {
        // Keeps the fraction only, so hues outside 0..1 wrap: -0.25 becomes 0.75. hueSaturation()
        // relies on this when it adds its turn.
        t -= std::floor(t);
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return {channel(hsl.h + 1.0 / 3) * 255, channel(hsl.h) * 255, channel(hsl.h - 1.0 / 3) * 255, a};
}

inline Colour hueSaturation(const Colour& c, int hue, int saturation, int lightness)
{
    Hsl hsl = toHsl(c);
    hsl.h += hue / 360.0;
    hsl.s = std::min(1.0, hsl.s * (1 + saturation / 100.0));
    // Negative values scale towards black, positive ones cover that share of the way to white: 0.4
    // becomes 0.2 at -50 and 0.7 at 50.
    hsl.l = lightness < 0 ? hsl.l * (1 + lightness / 100.0) : hsl.l + (1 - hsl.l) * lightness / 100.0;
    return fromHsl(hsl, c.a);
}

} // namespace colourreference
