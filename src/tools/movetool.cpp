#include "movetool.h"

MoveTool::MoveTool() = default;

MoveTool::~MoveTool() = default;
