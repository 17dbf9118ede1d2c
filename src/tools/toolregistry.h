#pragma once

#include <vector>

class Tool;

// One tool of the tool bar: the internal name (kept in the settings and used
// by toolNamed(); translations leave it alone), the name shown, marked with
// QT_TRANSLATE_NOOP("Tool", ...) and translated on use, its icon in the
// bundle, its key (a QKeySequence text: "b", "Shift+B"), and a new instance of it (the caller owns it).
struct ToolEntry
{
    const char* id;
    const char* name;
    const char* icon;
    const char* key;
    Tool* (*make)();
};

// The tools in their tool-bar order. Adding a tool is one line here.
const std::vector<ToolEntry>& tool_registry();
