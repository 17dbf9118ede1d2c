/*
 * Both special members are defaulted here, outside the class definition.
 */
#include "eyedroppertool.h"

EyeDropperTool::EyeDropperTool() = default;

EyeDropperTool::~EyeDropperTool() = default;
