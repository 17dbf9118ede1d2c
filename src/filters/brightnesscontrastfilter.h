#pragma once

#include "filter.h"

class QImage;

// "Brightness / Contrast": on un-premultiplied colour, each channel v becomes
// (v - 127.5) * f + 127.5 + 2.55 * brightness, with f = (100 + contrast) / 100
// for contrast <= 0 and 100 / (100 - contrast) above; contrast 100 is a
// threshold at 127.5. Both settings -100..100; alpha is kept.
class BrightnessContrastFilter : public Filter
{
    Q_OBJECT

public:
    explicit BrightnessContrastFilter(QObject* parent);
    ~BrightnessContrastFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
