/*
 * A Tool that declares only its own constructor and destructor.
 */
#pragma once

#include "tool.h"

class EyeDropperTool : public Tool
{
public:
    EyeDropperTool();
    ~EyeDropperTool() override;
};
