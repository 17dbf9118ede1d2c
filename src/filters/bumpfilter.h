#pragma once

#include "filter.h"

#include <utility>
#include <vector>

class QImage;

// "Morlelure": copies every pixel from a source position displaced along the
// slopes of a small relief map, tiled over the image from its top-left corner.
class BumpFilter : public Filter
{
    Q_OBJECT

public:
    // Loads the relief map from `mapFileName`, by default the bundled one.
    explicit BumpFilter(QObject* parent, const char* mapFileName = ":/data/bump5.png");
    ~BumpFilter() override;

    // Rebuilds the slope table from a picture; false (table kept) when the
    // picture cannot be read.
    bool loadBump(const char* fileName);

    // The pixel work for the value of its one parameter (-100 to 100):
    // sx = floor(x + gx * k), sy = floor(y + gy * k), k = value * 0.025,
    // clamped to the image.
    // Reports each row to `progress`; false when cancelled. Without a relief
    // map `result` becomes a copy of `source`.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;

    // Each sample's own displacement, clamped to the image: the pixels of
    // apply() at the samples.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;

    // Slopes of map position (x, y), horizontal then vertical.
    const std::vector<std::pair<float, float>>& slopes() const { return gradients; }
    int mapWidth() const { return bumpWidth; }
    int mapHeight() const { return bumpHeight; }

    // A run does nothing at all when no relief map has been loaded.
    bool isReady() const override;

private:
    // The whole-pixel displacements floor(g * k) of every map entry for `value`.
    void displacements(int value, std::vector<int>& dx, std::vector<int>& dy) const;

    std::vector<std::pair<float, float>> gradients;
    int bumpWidth = 0;
    int bumpHeight = 0;
};
