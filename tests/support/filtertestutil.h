#pragma once

// Pictures and helpers shared by the filter tests.

#include "filter.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <cstdint>

namespace filtertest {

// Caps the threads of the filters' pixel work (PINTAMO_THREADS) for the life
// of the object.
class ThreadCap
{
public:
    explicit ThreadCap(int count) { qputenv("PINTAMO_THREADS", QByteArray::number(count)); }
    ~ThreadCap() { qunsetenv("PINTAMO_THREADS"); }
    ThreadCap(const ThreadCap&) = delete;
    ThreadCap& operator=(const ThreadCap&) = delete;
};

// Accepts every step.
inline bool everyStep(int)
{
    return true;
}

// An opaque image whose every pixel tells its own position (x, y < 4096):
// red = low byte of x, green = low byte of y, blue = their high nibbles.
inline QImage coordinateImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) | ((y >> 8) << 4));
    }
    return image;
}

// The pixel work of `filter` on `source` for `settings`, every step
// accepted; a null image when the work fails.
inline QImage applied(const Filter& filter, const QImage& source, const FilterSettings& settings = {})
{
    QImage result;
    if (!filter.apply(source, result, settings, everyStep))
        return QImage();
    return result;
}

inline QPoint positionOf(QRgb pixel)
{
    return QPoint(qRed(pixel) | ((qBlue(pixel) & 0xf) << 8), qGreen(pixel) | ((qBlue(pixel) >> 4) << 8));
}

// Valid premultiplied pixels from a fixed pseudo-random sequence; opaque
// unless `translucent`.
inline QImage noiseImage(int width, int height, quint32 seed, bool translucent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    quint32 state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 bits = next();
            const int alpha = translucent ? int(next() & 0xff) : 255;
            line[x] = qPremultiply(qRgba(bits & 0xff, (bits >> 8) & 0xff, (bits >> 16) & 0xff, alpha));
        }
    }
    return image;
}

inline QImage filled(int width, int height, QRgb premultiplied)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultiplied);
    return image;
}

inline QRgb pixelAt(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

} // namespace filtertest
