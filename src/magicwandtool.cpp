/*
 * Defines the defaulted constructor and destructor of a Tool subclass.
 */
#include "magicwandtool.h"

MagicWandTool::MagicWandTool() = default;

MagicWandTool::~MagicWandTool() = default;
