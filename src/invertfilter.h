/*
 * Declares a Filter subclass that overrides run() and takes a parent widget.
 */
#pragma once

#include "filter.h"

class InvertFilter : public Filter
{
public:
    explicit InvertFilter(QWidget* parent);
    ~InvertFilter() override;

    void run(Canvas* canvas, bool repeat) override;
};
