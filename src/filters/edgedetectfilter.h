#pragma once

#include "filter.h"

class QImage;

// "Edge Detect": each colour channel of the stored values becomes its Sobel
// magnitude sqrt(gx² + gy²) over the 3 x 3 square, the border pixels repeated
// outwards, rounded, clamped to 255 and to the pixel's alpha, which is kept.
// No parameter.
class EdgeDetectFilter : public Filter
{
    Q_OBJECT

public:
    explicit EdgeDetectFilter(QObject* parent);
    ~EdgeDetectFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
};
