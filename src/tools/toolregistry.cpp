#include "toolregistry.h"

#include "brushtool.h"
#include "eyedroppertool.h"
#include "lassotool.h"
#include "magicwandtool.h"
#include "marqueetool.h"
#include "movetool.h"
#include "texttool.h"

#include <QtGlobal>

namespace {

template <class T>
Tool* make_tool()
{
    return new T;
}

} // namespace

const std::vector<ToolEntry>& tool_registry()
{
    static const std::vector<ToolEntry> entries = {
        {"move", QT_TRANSLATE_NOOP("Tool", "Move"), ":/data/icon_move.png", "v", make_tool<MoveTool>},
        {"brush", QT_TRANSLATE_NOOP("Tool", "Brush"), ":/data/icon_brush.png", "b", make_tool<BrushTool>},
        {"text", QT_TRANSLATE_NOOP("Tool", "Text"), ":/data/icon_text.png", "t", make_tool<TextTool>},
        {"eyedropper", QT_TRANSLATE_NOOP("Tool", "Eyedropper"), ":/data/icon_eye.png", "i",
         make_tool<EyeDropperTool>},
        {"marquee", QT_TRANSLATE_NOOP("Tool", "Marquee"), ":/data/icon_marquee.png", "m", make_tool<MarqueeTool>},
        {"lasso", QT_TRANSLATE_NOOP("Tool", "Lasso"), ":/data/icon_lasso.png", "l", make_tool<LassoTool>},
        {"wand", QT_TRANSLATE_NOOP("Tool", "Magic Wand"), ":/data/icon_wand.png", "w", make_tool<MagicWandTool>},
    };
    return entries;
}
