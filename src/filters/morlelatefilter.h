#pragma once

#include "filter.h"

#include "maskbits.h"

#include <QMutex>

#include <memory>
#include <vector>

class FeedbackRandom;
class MosaicStamps;
class QImage;
class QSize;

// "Morlelate": repaints the image as a mosaic of mushroom stamps at random
// centres, each filled with the colour of the image under its centre.
class MorlelateFilter : public Filter
{
    Q_OBJECT

public:
    explicit MorlelateFilter(QObject* parent);
    ~MorlelateFilter() override;

    // Number of stamps for an image of `area` at half-size `size`:
    // width * height * 4 / (size * size), rounded down, without overflow.
    static qint64 stampCount(const QSize& area, int size);

    // The pixel work: stamps of half-size `size`, the value of its one
    // parameter (4 to 100), on a transparent
    // `result`, colours sampled from `source`. Takes two random numbers per
    // stamp, those a preview kept first, then from generator(), and reports every
    // hundredth stamp to `progress`; false when cancelled.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;

    // The stamps apply() would draw, at the samples, over the picture. Their
    // random numbers are drawn from generator() once, here, and kept: apply()
    // takes the kept ones before it draws from it again, so a preview changes
    // neither the stamps of the run that follows nor those of later runs.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;
    // No: every band would place every stamp, and draw random numbers.
    bool samplesRowsApart() const override;

    // The stamp count, capped to INT_MAX.
    int stepCount(const QSize& area, const FilterSettings& settings) const override;

    // The random numbers of every mosaic of the process: one sequence, in
    // which a run goes on where the last one stopped. Used by one run or
    // preview at a time, on the thread that draws its stamps.
    static FeedbackRandom& generator();

private:
    // The stamps of half-size `size` before any colour is added; the tables
    // of the last size asked for are kept. Any thread.
    MosaicStamps blankStamps(int size) const;
    // The next random number of the stamp sequence: a kept one, else generator()'s.
    int nextRandom() const;
    // Keeps at least `count` random numbers ahead.
    void drawAhead(size_t count) const;

    // The silhouette, read once: stamps are built from it on every thread.
    MaskBits shape;
    mutable QMutex blankMutex;
    mutable std::unique_ptr<MosaicStamps> blank;
    // Drawn from generator() for a preview, oldest first; those from takenAhead
    // on are not yet taken by a run.
    mutable std::vector<int> drawnAhead;
    mutable size_t takenAhead = 0;
};
