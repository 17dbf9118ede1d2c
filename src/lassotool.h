/*
 * Declares a Tool subclass that adds only a constructor and destructor.
 */
#pragma once

#include "tool.h"

class LassoTool : public Tool
{
public:
    LassoTool();
    ~LassoTool() override;
};
