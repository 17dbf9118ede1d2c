#pragma once

// The pictures the benchmarks run on, shared with the tests. Each is the same
// pixels on every call, so that figures of different runs stay comparable.

#include "layer.h"

#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace pictures {

// A photo-like picture: a smooth colour gradient with sensor-like noise over
// the left half, flat patches (white, grey, sky blue, skin) at the top right,
// a fine noisy texture at the bottom right.
inline QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 29) - 4;
            int r, g, b;
            if (x < width / 2) {
                r = 40 + 180 * x / width + noise;
                g = 60 + 150 * y / height + noise;
                b = 200 - 120 * (x + y) / (width + height) + noise;
            } else if (y < height / 2) {
                static const QRgb patches[4] = {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(110, 160, 220),
                                                qRgb(224, 172, 140)};
                const QRgb patch = patches[((x * 8 / width) + (y * 8 / height)) % 4];
                r = qRed(patch);
                g = qGreen(patch);
                b = qBlue(patch);
            } else {
                const int t = int(state >> 24);
                r = t;
                g = (t * 3 + 40) & 0xff;
                b = 255 - t;
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// A photo-like picture for the magic wand: smooth colour waves with a little
// grain, and a few flat patches of saturated colour.
inline QImage waves(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(2024);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(9)) - 4;
            const int r = 128 + int(100 * std::sin(x / 330.0)) + grain;
            const int g = 128 + int(100 * std::sin(y / 290.0 + x / 820.0)) + grain;
            const int b = 128 + int(60 * std::sin((x + y) / 440.0)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    for (int i = 0; i < 6; ++i) {
        const int left = (i * 653) % (width - width / 6);
        const int top = (i * 419) % (height - height / 6);
        for (int y = top; y < top + height / 7; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = left; x < left + width / 9; ++x)
                line[x] = qRgb(250, 5 + int(random.bounded(4)), 245);
        }
    }
    return image;
}

// Colour ramps that repeat every few dozen pixels, different on every row
// and column: an opaque picture of no particular content.
inline QImage ramps(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | quint32((x * 7) & 0xff) << 16 | quint32((y * 5) & 0xff) << 8
                | quint32((x + y) & 0xff);
    }
    return image;
}

// Ten layers as a painting keeps them: the photo at the bottom, then nine
// layers of the photo's colours, each half covered by soft-edged bands of
// its own direction and width at an alpha of its own, in a mix of blend
// modes and opacities (the separable modes, two non-separable ones, two
// faded layers).
inline QList<Layer> painted_layers(int width, int height)
{
    const QImage base = photo(width, height);
    QList<Layer> layers;
    Layer background;
    background.image = base;
    background.name = QStringLiteral("Background");
    layers << background;
    const struct {
        BlendMode mode;
        qreal opacity;
    } kinds[9] = {{BlendMode::Multiply, 1.0},   {BlendMode::Screen, 1.0},     {BlendMode::Overlay, 1.0},
                  {BlendMode::SoftLight, 0.7},  {BlendMode::Normal, 0.5},     {BlendMode::ColorDodge, 1.0},
                  {BlendMode::Difference, 1.0}, {BlendMode::Hue, 1.0},        {BlendMode::Normal, 1.0}};
    for (int i = 0; i < 9; ++i) {
        Layer layer;
        layer.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        const int period = 90 + 37 * i;
        const quint32 top = quint32(110 + 16 * i);
        for (int y = 0; y < height; ++y) {
            const auto* from = reinterpret_cast<const quint32*>(base.constScanLine(height - 1 - y));
            auto* line = reinterpret_cast<quint32*>(layer.image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int along = (i % 2 ? x + y / (i + 1) : y + x / (i + 1)) % period;
                // Transparent over half the band, ramping up and down at its edges.
                const int edge = std::min(along, period - along) - period / 4;
                const quint32 alpha = edge <= 0 ? 0 : std::min<quint32>(top, quint32(edge) * 12);
                const quint32 colour = from[(x * (i + 2)) % width];
                const auto scale = [&](int shift) { return (((colour >> shift) & 0xff) * alpha + 127) / 255; };
                line[x] = alpha << 24 | scale(16) << 16 | scale(8) << 8 | scale(0);
            }
        }
        layer.name = QStringLiteral("Layer %1").arg(i + 1);
        layer.blendMode = kinds[i].mode;
        layer.opacity = kinds[i].opacity;
        layers << layer;
    }
    return layers;
}

} // namespace pictures
