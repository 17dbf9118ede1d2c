#pragma once

#include "filter.h"

class QImage;

// "Levels": on un-premultiplied colour, each channel v becomes
// ob + (ow - ob) * clamp((v - ib) / (iw - ib), 0, 1) ^ (1 / gamma), for input
// black and white ib, iw, output black and white ob, ow (0..255) and gamma
// (0.10..10.00). With ib = iw the channel is a step: ow from ib on, ob below.
// Alpha is kept.
class LevelsFilter : public Filter
{
    Q_OBJECT

public:
    explicit LevelsFilter(QObject* parent);
    ~LevelsFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
