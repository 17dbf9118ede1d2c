#pragma once

#include "filter.h"

class QImage;

// "Sepia": the luma Y of Black and White through (R, G, B) =
// (1.07 Y, 0.74 Y, 0.43 Y), each clamped to 255 on un-premultiplied colour;
// alpha is kept. No parameter.
class SepiaFilter : public Filter
{
    Q_OBJECT

public:
    explicit SepiaFilter(QObject* parent);
    ~SepiaFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
