/*
 * Defines the constructor and destructor of TextTool, both defaulted.
 */
#include "texttool.h"

TextTool::TextTool() = default;

TextTool::~TextTool() = default;
