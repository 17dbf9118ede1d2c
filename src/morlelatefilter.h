/*
 * Declares a Filter subclass that overrides run() for a canvas.
 */
#pragma once

#include "filter.h"

class MorlelateFilter : public Filter
{
public:
    explicit MorlelateFilter(QWidget* parent);
    ~MorlelateFilter() override;

    void run(Canvas* canvas, bool repeat) override;
};
