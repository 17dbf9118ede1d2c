#pragma once

#include "filter.h"

#include "maskbits.h"

class QImage;
class QSize;

// "Morlelate": repaints the image as a mosaic of mushroom stamps at random
// centres, each filled with the colour of the image under its centre.
class MorlelateFilter : public Filter
{
    Q_OBJECT

public:
    explicit MorlelateFilter(QWidget* parent);
    ~MorlelateFilter() override;

    // Number of stamps for an image of `area` at half-size `size`:
    // width * height * 4 / (size * size), rounded down, without overflow.
    static qint64 stampCount(const QSize& area, int size);

    // The pixel work: stamps of half-size `size` (4 to 100) on a transparent
    // `result`, colours sampled from `source`. Calls rand() twice per stamp
    // and reports every hundredth stamp to `progress`; false when cancelled.
    bool apply(const QImage& source, QImage& result, int size, const FilterProgress& progress) const override;

protected:
    // The stamp count, capped to INT_MAX.
    int stepCount(const QSize& area, int size) const override;

private:
    // The silhouette, read once: stamps are built from it on every thread.
    MaskBits shape;
};
