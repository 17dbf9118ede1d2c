/*
 * Defines the defaulted constructor and destructor of a Tool subclass.
 */
#include "lassotool.h"

LassoTool::LassoTool() = default;

LassoTool::~LassoTool() = default;
