/*
 * Walks one axis of the device in 16.16 fixed point and records the image line under each pixel.
 */
#include "blitaxis.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

std::vector<int> blit_axis(int start, int length, double scale, double offset, int deviceLength, int imageLength)
{
    std::vector<int> lut(size_t(std::max(deviceLength, 0)), -1);
    if (length <= 0)
        return lut;
    const double left = start * scale + offset;
    const double extent = ((start + length) * scale + offset) - left;
    const double ratio = length / extent;
    const qint64 step = qint64(65536 * ratio);
    const int roundedLeft = qRound(left);
    const int roundedExtent = qRound(extent + (left - roundedLeft) / 2);
    const int first = std::max(roundedLeft, 0);
    int count = std::min(roundedLeft + roundedExtent, deviceLength) - first;
    if (count <= 0)
        return lut;
    const qint64 base = qint64(start) * 65536 + qint64(std::ceil((first + 0.5 - left) * ratio * 65536)) - 1;
    // The blit drops its last pixel when rounding pushes it past the image.
    if ((base + step * (count - 1)) >> 16 >= imageLength)
        --count;
    qint64 position = base;
    for (int i = 0; i < count; ++i, position += step)
        lut[size_t(first + i)] = int(position >> 16);
    return lut;
}
