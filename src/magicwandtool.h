/*
 * Declares a Tool subclass that adds only a constructor and destructor.
 */
#pragma once

#include "tool.h"

class MagicWandTool : public Tool
{
public:
    MagicWandTool();
    ~MagicWandTool() override;
};
