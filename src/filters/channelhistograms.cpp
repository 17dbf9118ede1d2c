/*
 * Counts colour values band by band, each band into its own arrays, then adds these to a shared
 * total under a mutex.
 */
#include "channelhistograms.h"

#include "runinbands.h"

#include <QImage>

#include <mutex>

// Scan lines are read as 32-bit premultiplied pixels, so `image` must be stored that way.
ChannelHistograms channel_histograms(const QImage& image)
{
    ChannelHistograms total = {};
    std::mutex mutex;
    const int width = image.width();
    const int height = image.height();
    run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        // Counting locally keeps the lock out of the pixel loop: it is taken once per band.
        ChannelHistograms counts = {};
        for (int y = begin; y < end; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // With alpha 0 there is no colour to recover, so such pixels would only pile up at
                // value 0.
                if (qAlpha(line[x]) == 0)
                    continue;
                const QRgb colour = qUnpremultiply(line[x]);
                ++counts[0][size_t(qRed(colour))];
                ++counts[1][size_t(qGreen(colour))];
                ++counts[2][size_t(qBlue(colour))];
            }
        }
        // Sums of counts: the same whichever band adds first.
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t c = 0; c < 3; ++c)
            for (size_t v = 0; v < 256; ++v)
                total[c][v] += counts[c][v];
    }, ProgressCallback());
    return total;
}
