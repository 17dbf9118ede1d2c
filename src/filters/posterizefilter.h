#pragma once

#include "filter.h"

class QImage;

// "Posterize": on un-premultiplied colour, each channel v becomes
// round(round(v * (n - 1) / 255) * 255 / (n - 1)) for n levels (2..64); alpha
// is kept.
class PosterizeFilter : public Filter
{
    Q_OBJECT

public:
    explicit PosterizeFilter(QObject* parent);
    ~PosterizeFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
