/*
 * Declares a Tool subclass that adds only a constructor and destructor.
 */
#pragma once

#include "tool.h"

class MarqueeTool : public Tool
{
public:
    MarqueeTool();
    ~MarqueeTool() override;
};
