/*
 * Declares a Tool subclass that adds only construction and destruction.
 */
#pragma once

#include "tool.h"

class BrushTool : public Tool
{
public:
    BrushTool();
    ~BrushTool() override;
};
