#pragma once

// Small pictures written out by hand in the tests, and numbered ones whose
// every pixel says where it came from.

#include <QImage>

#include <initializer_list>

// A premultiplied image whose rows are `rows`, top to bottom, each pixel
// `base | value` (base 0xff000000 makes small numbers opaque pixels).
inline QImage pixel_rows(std::initializer_list<std::initializer_list<quint32>> rows, quint32 base = 0)
{
    QImage image(int(rows.begin()->size()), int(rows.size()), QImage::Format_ARGB32_Premultiplied);
    int y = 0;
    for (const auto& row : rows) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y++));
        for (const quint32 value : row)
            *line++ = base | value;
    }
    return image;
}

// Opaque pixels, all different and none white: 0xff000000 + 1 + x + 1000 y.
inline QImage numbered_picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u + 1u + quint32(x) + 1000u * quint32(y);
    }
    return image;
}

// Premultiplied pixels of random colour and alpha, the same for a `seed`: a
// quarter opaque, an eighth transparent, some channels at 0 or at their
// alpha (the edges of the blend formulas), the rest anywhere.
inline QImage random_premultiplied(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    quint32 state = seed * 2654435761u + 1;
    const auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 kind = next() % 8;
            const quint32 alpha = kind < 2 ? 255 : kind == 2 ? 0 : next() % 256;
            quint32 pixel = alpha << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const quint32 edge = next() % 6;
                const quint32 value = edge == 0 ? 0 : edge == 1 ? alpha : next() % (alpha + 1);
                pixel |= value << shift;
            }
            line[x] = pixel;
        }
    }
    return image;
}
