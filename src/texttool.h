/*
 * Declares a Tool subclass that adds just construction and destruction.
 */
#pragma once

#include "tool.h"

class TextTool : public Tool
{
public:
    TextTool();
    ~TextTool() override;
};
