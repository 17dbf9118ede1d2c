#pragma once

#include "filter.h"

class QImage;

// "Black and White": every channel becomes the luma Y = 0.2126 R + 0.7152 G
// + 0.0722 B of the stored values, rounded; alpha is kept. No parameter.
class BlackAndWhiteFilter : public Filter
{
    Q_OBJECT

public:
    explicit BlackAndWhiteFilter(QObject* parent);
    ~BlackAndWhiteFilter() override;

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
