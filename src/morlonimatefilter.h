/*
 * Declares a Filter subclass that overrides run() for a canvas.
 */
#pragma once

#include "filter.h"

class MorlonimateFilter : public Filter
{
public:
    explicit MorlonimateFilter(QWidget* parent);
    ~MorlonimateFilter() override;

    void run(Canvas* canvas, bool repeat) override;
};
