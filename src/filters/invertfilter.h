#pragma once

#include "filter.h"

class QImage;

// "Morlert": complements the colour of every pixel; no parameter, no
// progress dialog.
class InvertFilter : public Filter
{
    Q_OBJECT

public:
    explicit InvertFilter(QObject* parent);
    ~InvertFilter() override;

    // Writes the inverse of `source` to `result`. Each colour byte c becomes
    // alpha - c: opaque pixels get their bytes XORed with 0xFF, translucent
    // ones the inverse of their un-premultiplied colour (still a valid
    // premultiplied pixel); alpha is kept. Takes neither settings nor steps.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
