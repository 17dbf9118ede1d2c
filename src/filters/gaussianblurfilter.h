#pragma once

#include "filter.h"

class QImage;
class QSize;

// "Gaussian Blur": a Gaussian of sigma = radius / 3 (radius 0.5..250 pixels)
// over the premultiplied values, the border pixels repeated outwards (see
// gaussian_blur()). Under a selection it reads the pixels outside and
// writes inside only.
class GaussianBlurFilter : public Filter
{
    Q_OBJECT

public:
    explicit GaussianBlurFilter(QObject* parent);
    ~GaussianBlurFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // The blur of the part of the picture within five sigmas of the grid's
    // area: what the tail beyond adds lies far below a level.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    // No: the work is on all threads already, and bands would blur their
    // overlaps again.
    bool samplesRowsApart() const override;
    int stepCount(const QSize& area, const FilterSettings& settings) const override;

    // How far from a pixel its blur for `radius` reads, for the previews.
    static int reach(double radius);
};
