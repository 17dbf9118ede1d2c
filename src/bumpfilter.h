/*
 * Declares a Filter whose run() takes a canvas and a flag.
 */
#pragma once

#include "filter.h"

class BumpFilter : public Filter
{
public:
    explicit BumpFilter(QWidget* parent);
    ~BumpFilter() override;

    void run(Canvas* canvas, bool repeat) override;
};
