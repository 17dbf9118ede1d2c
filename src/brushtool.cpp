/*
 * Defines the brush tool's constructor and destructor, both defaulted, out of line.
 */
#include "brushtool.h"

BrushTool::BrushTool() = default;

BrushTool::~BrushTool() = default;
