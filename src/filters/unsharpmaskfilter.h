#pragma once

#include "filter.h"

class QImage;
class QSize;

// "Unsharp Mask": every channel v of the premultiplied values (alpha too)
// becomes v + amount / 100 * (v - b), b the Gaussian Blur of the picture for
// `radius`, where |v - b| >= threshold, else stays; clamped to 0..255 and
// each colour channel to the new alpha. Amount 0..500 %, radius 0.5..250
// pixels, threshold 0..255.
class UnsharpMaskFilter : public Filter
{
    Q_OBJECT

public:
    explicit UnsharpMaskFilter(QObject* parent);
    ~UnsharpMaskFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // As Gaussian Blur's.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    bool samplesRowsApart() const override;
    // The blur's steps, then the rows of the mask.
    int stepCount(const QSize& area, const FilterSettings& settings) const override;
};
