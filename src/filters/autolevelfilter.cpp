/*
 * Stretches each colour channel linearly between two values read from its histogram. stretchOf()
 * counts the source and turns each channel's counts into a curve for the tables. Both apply() and
 * applySampled() take their tables from the full source, since the samples' own histogram could
 * give other end points.
 */
#include "autolevelfilter.h"

#include "channelhistograms.h"
#include "channeltables.h"
#include "samplegrid.h"

#include <QImage>

namespace {

const Filter::Description autoLevel = {QT_TRANSLATE_NOOP("Filter", "Auto Level"), "auto-level", {},
                                       QT_TRANSLATE_NOOP("Filter", "Levelling..."), true, Filter::Menu::Adjustments,
                                       QPainter::CompositionMode_Source};

// The value of the sorted values at `index` (0-based).
int value_at(const std::array<qint64, 256>& counts, qint64 index)
{
    // Adds up the counts as if walking the sorted values: with 3 pixels of 10 and 2 of 20, index 2
    // gives 10 and index 3 gives 20.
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
    // The division rounds down: 1000 pixels give 5, so the ends are the sorted values 5 and 994,
    // and below 200 pixels they are the smallest and the largest.
    const qint64 clipped = count / 200;
    const double low = value_at(counts, clipped);
    const double high = value_at(counts, count - 1 - clipped);
    // Without counted pixels, or with equal ends, the identity avoids a division by zero.
    if (count == 0 || high <= low)
        return [](double v) { return v; };
    // With ends 20 and 220, 120 becomes 127.5. The curve itself does not clamp: 10 gives -12.75.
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
    const ChannelHistograms counts = channel_histograms(source);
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
