/*
 * Defines the defaulted constructor and destructor of a Tool subclass.
 */
#include "marqueetool.h"

MarqueeTool::MarqueeTool() = default;

MarqueeTool::~MarqueeTool() = default;
