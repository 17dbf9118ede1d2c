#pragma once

#include "filter.h"

class ChannelTables;
class QImage;

// "Auto Level": per channel, a linear stretch of the un-premultiplied values
// that maps the darkest 0.5 % of the pixels to 0 and the brightest 0.5 % to
// 255: with the channel's 8-bit un-premultiplied values (rounded) of the n
// pixels that are not transparent sorted, s[k] becomes 0 and s[n - 1 - k]
// 255, k = floor(n * 0.005). A
// channel whose two are equal is kept. Alpha is kept. The values are those of
// the whole picture, selected or not. No parameter.
class AutoLevelFilter : public Filter
{
    Q_OBJECT

public:
    explicit AutoLevelFilter(QObject* parent);
    ~AutoLevelFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // The stretch of the whole source, at the samples.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    // No: every band would count the whole source.
    bool samplesRowsApart() const override;

private:
    // The stretch of `source`'s values.
    static ChannelTables stretchOf(const QImage& source);
};
