#pragma once

#include "filter.h"

class QImage;

// "Median": every channel of the stored values (alpha too) becomes the median
// of that channel over the (2 radius + 1)² square around the pixel (radius
// 1..50), the border pixels repeated outwards. A premultiplied pixel stays
// one: no colour channel's median can exceed the alpha median. Constant time
// per pixel whatever the radius: a histogram per column and channel, moved
// down a row at a time, and the square's histogram moved along the row, its
// fine counts only where the median falls; in tiles of a band of rows and a
// stripe of columns.
class MedianFilter : public Filter
{
    Q_OBJECT

public:
    explicit MedianFilter(QObject* parent);
    ~MedianFilter() override;

    // One step per tile.
    int stepCount(const QSize& area, const FilterSettings& settings) const override;
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
    // The median of the part of the picture within the radius of the grid's area.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    bool samplesRowsApart() const override;
};
