#pragma once

#include "filter.h"

class QImage;

// "Hue / Saturation": on un-premultiplied colour in the HSL model, the hue
// turned by `hue` degrees (-180..180), the saturation times 1 + s / 100
// (clamped to 1), the lightness times 1 + l / 100 for l < 0 and moved by
// (1 - L) * l / 100 towards white for l >= 0 (s and l -100..100); alpha is kept.
class HueSaturationFilter : public Filter
{
    Q_OBJECT

public:
    explicit HueSaturationFilter(QObject* parent);
    ~HueSaturationFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
