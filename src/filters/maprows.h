#pragma once

#include "filter.h"
#include "runinbands.h"
#include "streampixels.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>

// Makes `result` the image of `source` with every row mapped by
// `mapRow(in, out, count)`: `count` pixels of a row of `source` (premultiplied
// ARGB) in, as many out, each a function of its own pixel alone, so that a
// row may be handed over in pieces. On all threads in bands of rows, each row
// reported to `progress`; `mapRow` is called concurrently. A result of
// streamedImageBytes or more is written in pieces through a small buffer and
// stream_pixels(). False when cancelled or when `result` cannot be had
// (Filter::prepareResult()).
template <class MapRow>
bool map_rows(const QImage& source, QImage& result, const ProgressCallback& progress, const MapRow& mapRow)
{
    if (!Filter::prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    const bool streams = result.sizeInBytes() >= streamedImageBytes;
    const WritableRows resultRows(result);
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        constexpr int piece = 2048;
        alignas(64) quint32 buffer[piece];
        for (int y = begin; y < end; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
            quint32* out = resultRows[y];
            if (!streams) {
                mapRow(in, out, width);
                continue;
            }
            for (int x = 0; x < width; x += piece) {
                const int count = std::min(piece, width - x);
                mapRow(in + x, buffer, count);
                stream_pixels(buffer, out + x, count);
            }
        }
    }, progress);
}
