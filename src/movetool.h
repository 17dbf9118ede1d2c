/*
 * Declares a Tool subclass that adds only a constructor and destructor.
 */
#pragma once

#include "tool.h"

class MoveTool : public Tool
{
public:
    MoveTool();
    ~MoveTool() override;
};
