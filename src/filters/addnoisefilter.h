#pragma once

#include "filter.h"

#include <atomic>

class QImage;

// "Add Noise": Gaussian noise of standard deviation `amount` levels (0..100)
// added to the un-premultiplied colour, clamped, alpha kept: colour noise (a
// number per channel) or grey (one number for all three). The numbers come
// from a generator of the filter's own, a hash of the seed and the pixel's
// position, so any thread count and a preview's samples give the run's
// pixels; each of its 16-bit parts picks one of 65536 normal quantiles, one
// part per channel. With no seed given, a run takes the filter's current seed and then
// draws a new one: each run adds new noise, and the preview before it shows
// that run's.
class AddNoiseFilter : public Filter
{
    Q_OBJECT

public:
    explicit AddNoiseFilter(QObject* parent);
    ~AddNoiseFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // The noise of the samples' positions.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;


private:
    // The seed of `settings`, or the current one.
    quint64 seedOf(const FilterSettings& settings) const;

    mutable std::atomic<quint64> currentSeed;
};
