#pragma once

#include "filter.h"

class QImage;
class QSize;

// "Pixelate": the picture cut into square cells of `cell` pixels (2..256)
// from its top-left corner (the last cells of a row or column cut short by
// the edge), each cell filled with the mean of its premultiplied pixels,
// rounded.
class PixelateFilter : public Filter
{
    Q_OBJECT

public:
    explicit PixelateFilter(QObject* parent);
    ~PixelateFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // The cells the samples fall in.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    bool samplesRowsApart() const override;
    // One step per row of cells.
    int stepCount(const QSize& area, const FilterSettings& settings) const override;
};
