#pragma once

#include "filter.h"

#include <QString>

#include <utility>
#include <vector>

class QImage;

// "Morlonimate": cuts the image into tiles the size of the small mushroom
// silhouette; inside the silhouette each row shows its tile's whole row,
// squeezed to the silhouette's width there, outside it is opaque black.
class MorlonimateFilter : public Filter
{
    Q_OBJECT

public:
    // Loads the silhouette from `silhouetteFileName`, by default the bundled one.
    explicit MorlonimateFilter(QObject* parent,
                               const QString& silhouetteFileName = QStringLiteral(":/data/morl_bitmap_small.png"));
    ~MorlonimateFilter() override;

    // Rebuilds the table from a silhouette picture (pixels with a red byte of
    // 0 are inside). False, table kept, when the picture cannot be read.
    bool loadTable(const QString& fileName = QStringLiteral(":/data/morl_bitmap_small.png"));

    // The pixel work, without a parameter (`settings` are ignored); reports each
    // row to `progress`, false when cancelled. Without a silhouette `result`
    // becomes a copy of `source`.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;

    // Each sample's own table entry: the pixels of apply() at the samples.
    bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override;

    // For tile-local (x, y): the tile-local source column and whether the
    // position lies on the silhouette.
    const std::vector<std::vector<std::pair<int, bool>>>& table() const { return rowTable; }

    // A run does nothing at all when no silhouette has been loaded.
    bool isReady() const override;

private:
    std::vector<std::vector<std::pair<int, bool>>> rowTable;
    int tileWidth = 0;
    int tileHeight = 0;
};
