#pragma once

#include "progresscallback.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QImage;

// A colour function per channel on un-premultiplied values, tabulated for
// premultiplied pixels: the entry of a stored value at an alpha is the stored
// value of the function's result at that alpha, round(f(c * 255 / alpha) *
// alpha / 255), so a pixel costs three table reads and no division. Alpha is
// kept; a transparent pixel stays transparent black.
class ChannelTables
{
public:
    // An un-premultiplied value 0..255 (a real, for a translucent pixel's
    // colour) to its new value, clamped into 0..255 here.
    using Curve = std::function<double(double)>;

    // The same curve for red, green and blue.
    explicit ChannelTables(const Curve& all);
    ChannelTables(const Curve& red, const Curve& green, const Curve& blue);

    quint32 map(quint32 pixel) const
    {
        const size_t row = size_t(pixel >> 24) << 8;
        return (pixel & 0xff000000u) | quint32(red[row + ((pixel >> 16) & 0xff)]) << 16
            | quint32(green[row + ((pixel >> 8) & 0xff)]) << 8 | quint32(blue[row + (pixel & 0xff)]);
    }

    // `count` pixels mapped from `in` to `out`. Where the processor has
    // AVX-512 with byte permutes, sixteen opaque pixels at a time are looked
    // up in registers holding the opaque rows of the tables; the bytes are
    // those of map().
    void mapRow(const quint32* in, quint32* out, int count) const;

    // Every pixel of `source` mapped into `result`, as map_rows() does.
    bool apply(const QImage& source, QImage& result, const ProgressCallback& progress) const;

private:
    static std::vector<quint8> tabulate(const Curve& curve);

    std::vector<quint8> tables[3];
    const quint8* red;
    const quint8* green;
    const quint8* blue;
};
