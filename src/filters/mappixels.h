#pragma once

#include "filter.h"
#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

// Makes `result` the image of `source` with every pixel `map(pixel)`
// (premultiplied ARGB in, premultiplied ARGB out), on all threads in bands of
// rows, each row reported to `progress`. `map` is called concurrently and
// must depend on the pixel alone. With `runsOnce`, a run of one colour (a
// flat area) is mapped once, for maps that cost more than the comparison.
// False when cancelled or when `result` cannot be had
// (Filter::prepareResult()).
template <class Map>
bool map_pixels(const QImage& source, QImage& result, const ProgressCallback& progress, const Map& map,
                bool runsOnce = false)
{
    if (!Filter::prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    const WritableRows resultRows(result);
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
            quint32* out = resultRows[y];
            if (!runsOnce) {
                for (int x = 0; x < width; ++x)
                    out[x] = map(in[x]);
                continue;
            }
            quint32 last = in[0];
            quint32 mapped = map(last);
            for (int x = 0; x < width; ++x) {
                if (in[x] != last) {
                    last = in[x];
                    mapped = map(last);
                }
                out[x] = mapped;
            }
        }
    }, progress);
}
