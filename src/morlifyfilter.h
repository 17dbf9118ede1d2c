/*
 * Declares a Filter subclass that overrides run() for a canvas.
 */
#pragma once

#include "filter.h"

class MorlifyFilter : public Filter
{
public:
    explicit MorlifyFilter(QWidget* parent);
    ~MorlifyFilter() override;

    void run(Canvas* canvas, bool repeat) override;
};
