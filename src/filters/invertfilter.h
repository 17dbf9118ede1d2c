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

    // Writes the inverse of `source` to `result` (invert_colours()): opaque
    // pixels get their colour bytes XORed with 0xFF, translucent ones the
    // inverse of their un-premultiplied colour (still a valid premultiplied
    // pixel), alpha is kept, and the result replaces the picture's pixels
    // (composition source), so that a second run gives every pixel back.
    // Takes neither settings nor steps.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;
};
