#pragma once

#include "filter.h"

class QImage;

// "Threshold": a pixel whose un-premultiplied luma Y (as Black and White
// computes it) is at least the level (0..255) becomes white, any other black;
// alpha is kept.
class ThresholdFilter : public Filter
{
    Q_OBJECT

public:
    explicit ThresholdFilter(QObject* parent);
    ~ThresholdFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
