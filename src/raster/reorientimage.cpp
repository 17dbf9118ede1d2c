#include "reorientimage.h"

#include <QColorSpace>

#include <algorithm>

namespace {

// Where destination pixel (x, y) takes its pixel from: source pixel
// (originX + x * xStepX + y * yStepX, originY + x * xStepY + y * yStepY).
struct PixelMap
{
    int originX;
    int originY;
    int xStepX;
    int xStepY;
    int yStepX;
    int yStepY;
};

// The source of width w and height h is read through `map`.
PixelMap pixel_map(Reorientation how, int w, int h)
{
    switch (how) {
    case Reorientation::RotateClockwise: // destination h x w; (x, y) <- (y, h - 1 - x)
        return {0, h - 1, 0, -1, 1, 0};
    case Reorientation::RotateCounterClockwise: // (x, y) <- (w - 1 - y, x)
        return {w - 1, 0, 0, 1, -1, 0};
    case Reorientation::Rotate180:
        return {w - 1, h - 1, -1, 0, 0, -1};
    case Reorientation::FlipHorizontal:
        return {w - 1, 0, -1, 0, 0, 1};
    case Reorientation::FlipVertical:
        return {0, h - 1, 1, 0, 0, -1};
    }
    return {0, 0, 1, 0, 0, 1};
}

// Square tiles keep a quarter turn's column reads within the cache.
constexpr int tile = 64;

// Pixels of type T (whole bytes): each destination row segment of a tile is
// one strided walk through the source.
template <typename T>
void move_pixels(const QImage& source, QImage& target, const PixelMap& map)
{
    const uchar* sourceBits = source.constBits();
    const qsizetype sourceLine = source.bytesPerLine();
    const qsizetype step = (map.xStepX * qsizetype(sizeof(T)) + map.xStepY * sourceLine);
    for (int tileY = 0; tileY < target.height(); tileY += tile) {
        const int endY = std::min(tileY + tile, target.height());
        for (int tileX = 0; tileX < target.width(); tileX += tile) {
            const int endX = std::min(tileX + tile, target.width());
            for (int y = tileY; y < endY; ++y) {
                const int sx = map.originX + tileX * map.xStepX + y * map.yStepX;
                const int sy = map.originY + tileX * map.xStepY + y * map.yStepY;
                const uchar* from = sourceBits + sy * sourceLine + qsizetype(sx) * qsizetype(sizeof(T));
                T* to = reinterpret_cast<T*>(target.scanLine(y)) + tileX;
                for (int i = 0; i < endX - tileX; ++i)
                    to[i] = *reinterpret_cast<const T*>(from + i * step);
            }
        }
    }
}

// 1-bit pixels, in the image's own bit order.
void move_bits(const QImage& source, QImage& target, const PixelMap& map)
{
    const bool lsb = source.format() == QImage::Format_MonoLSB;
    const auto bit = [lsb](int x) { return lsb ? uchar(1u << (x & 7)) : uchar(0x80u >> (x & 7)); };
    for (int y = 0; y < target.height(); ++y) {
        uchar* to = target.scanLine(y);
        std::fill(to, to + target.bytesPerLine(), uchar(0));
        int sx = map.originX + y * map.yStepX;
        int sy = map.originY + y * map.yStepY;
        for (int x = 0; x < target.width(); ++x, sx += map.xStepX, sy += map.xStepY)
            if (source.constScanLine(sy)[sx >> 3] & bit(sx))
                to[x >> 3] |= bit(x);
    }
}

} // namespace

QImage reorient_image(const QImage& image, Reorientation how)
{
    if (image.isNull())
        return QImage();
    const bool turn = how == Reorientation::RotateClockwise || how == Reorientation::RotateCounterClockwise;
    const QSize size = turn ? image.size().transposed() : image.size();
    QImage result(size, image.format());
    if (result.isNull())
        return QImage();
    result.setColorTable(image.colorTable());
    result.setDotsPerMeterX(turn ? image.dotsPerMeterY() : image.dotsPerMeterX());
    result.setDotsPerMeterY(turn ? image.dotsPerMeterX() : image.dotsPerMeterY());
    result.setColorSpace(image.colorSpace());
    for (const QString& key : image.textKeys())
        result.setText(key, image.text(key));

    if (!reorient_image(image, how, result))
        return QImage();
    return result;
}

bool reorient_image(const QImage& image, Reorientation how, QImage& result)
{
    const PixelMap map = pixel_map(how, image.width(), image.height());
    switch (image.depth()) {
    case 32:
        move_pixels<quint32>(image, result, map);
        return true;
    case 8:
        move_pixels<quint8>(image, result, map);
        return true;
    case 1:
        move_bits(image, result, map);
        return true;
    default:
        return false;
    }
}
