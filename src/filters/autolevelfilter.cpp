#include "autolevelfilter.h"

#include "channeltables.h"
#include "runinbands.h"
#include "samplegrid.h"

#include <QImage>

#include <array>
#include <mutex>

namespace {

const Filter::Description autoLevel = {QT_TRANSLATE_NOOP("Filter", "Auto Level"), "auto-level", {},
                                       QT_TRANSLATE_NOOP("Filter", "Levelling..."), true, Filter::Menu::Adjustments,
                                       QPainter::CompositionMode_Source};

// Per channel (red, green, blue) the count of each un-premultiplied value
// among the pixels that are not transparent.
using Histograms = std::array<std::array<qint64, 256>, 3>;

Histograms histograms_of(const QImage& source)
{
    Histograms total = {};
    std::mutex mutex;
    const int width = source.width();
    const int height = source.height();
    run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        Histograms counts = {};
        for (int y = begin; y < end; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                const QRgb colour = qUnpremultiply(line[x]);
                ++counts[0][size_t(qRed(colour))];
                ++counts[1][size_t(qGreen(colour))];
                ++counts[2][size_t(qBlue(colour))];
            }
        }
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t c = 0; c < 3; ++c)
            for (size_t v = 0; v < 256; ++v)
                total[c][v] += counts[c][v];
    }, ProgressCallback());
    return total;
}

// The value of the sorted values at `index` (0-based).
int value_at(const std::array<qint64, 256>& counts, qint64 index)
{
    qint64 seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += counts[size_t(v)];
        if (seen > index)
            return v;
    }
    return 255;
}

ChannelTables::Curve stretch(const std::array<qint64, 256>& counts)
{
    qint64 count = 0;
    for (qint64 c : counts)
        count += c;
    const qint64 clipped = count / 200;
    const double low = value_at(counts, clipped);
    const double high = value_at(counts, count - 1 - clipped);
    if (count == 0 || high <= low)
        return [](double v) { return v; };
    return [low, high](double v) { return (v - low) * 255.0 / (high - low); };
}

} // namespace

AutoLevelFilter::AutoLevelFilter(QObject* parent)
    : Filter(autoLevel, parent)
{
}

AutoLevelFilter::~AutoLevelFilter() = default;

ChannelTables AutoLevelFilter::stretchOf(const QImage& source)
{
    const Histograms counts = histograms_of(source);
    return ChannelTables(stretch(counts[0]), stretch(counts[1]), stretch(counts[2]));
}

bool AutoLevelFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                            const ProgressCallback& progress) const
{
    return stretchOf(source).apply(source, result, progress);
}

bool AutoLevelFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                   const FilterSettings&) const
{
    const QImage samples = grid.gather(source);
    if (samples.isNull()) {
        result = QImage();
        return false;
    }
    return stretchOf(source).apply(samples, result, ProgressCallback());
}

bool AutoLevelFilter::samplesRowsApart() const
{
    return false;
}
