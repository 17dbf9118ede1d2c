#pragma once

#include "tool.h"

// The tool that does nothing: with it active only the canvas's own keys (zoom,
// arrows, space-bar scrolling) have an effect.
class MoveTool : public Tool
{
public:
    MoveTool();
    ~MoveTool() override;
};
