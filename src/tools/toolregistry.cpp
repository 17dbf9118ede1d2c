/*
 * Builds the fixed table that ties each tool's id, label, icon and key to a function that creates
 * it. The table is made on the first call and later calls return the same vector. Building it
 * creates no tool, since entries hold only string literals and function pointers; a tool comes
 * into being when an entry's make is called.
 */
#include "toolregistry.h"

#include "brushtool.h"
#include "ellipsetool.h"
#include "erasertool.h"
#include "eyedroppertool.h"
#include "filltool.h"
#include "gradienttool.h"
#include "lassotool.h"
#include "linetool.h"
#include "magicwandtool.h"
#include "marqueetool.h"
#include "movetool.h"
#include "penciltool.h"
#include "rectangletool.h"
#include "texttool.h"

#include <QtGlobal>

namespace {

// Each instantiation is a plain function whose address fits ToolEntry::make. It needs the complete
// class, hence the tool headers above.
template <class T>
Tool* make_tool()
{
    return new T;
}

} // namespace

const std::vector<ToolEntry>& tool_registry()
{
    // QT_TRANSLATE_NOOP leaves the English literal in place, so the table does not depend on the
    // language at its first use. Keys must stay distinct: brush has b, so fill takes Shift+B.
    static const std::vector<ToolEntry> entries = {
        {"move", QT_TRANSLATE_NOOP("Tool", "Move"), ":/data/icon_move.png", "v", make_tool<MoveTool>},
        {"brush", QT_TRANSLATE_NOOP("Tool", "Brush"), ":/data/icon_brush.png", "b", make_tool<BrushTool>},
        {"pencil", QT_TRANSLATE_NOOP("Tool", "Pencil"), ":/data/icon_pencil.png", "p", make_tool<PencilTool>},
        {"eraser", QT_TRANSLATE_NOOP("Tool", "Eraser"), ":/data/icon_eraser.png", "e", make_tool<EraserTool>},
        {"fill", QT_TRANSLATE_NOOP("Tool", "Fill"), ":/data/icon_fill.png", "Shift+B", make_tool<FillTool>},
        {"line", QT_TRANSLATE_NOOP("Tool", "Line"), ":/data/icon_line.png", "u", make_tool<LineTool>},
        {"rectangle", QT_TRANSLATE_NOOP("Tool", "Rectangle"), ":/data/icon_rectangle.png", "r",
         make_tool<RectangleTool>},
        {"ellipse", QT_TRANSLATE_NOOP("Tool", "Ellipse"), ":/data/icon_ellipse.png", "o", make_tool<EllipseTool>},
        {"gradient", QT_TRANSLATE_NOOP("Tool", "Gradient"), ":/data/icon_gradient.png", "g",
         make_tool<GradientTool>},
        {"text", QT_TRANSLATE_NOOP("Tool", "Text"), ":/data/icon_text.png", "t", make_tool<TextTool>},
        {"eyedropper", QT_TRANSLATE_NOOP("Tool", "Eyedropper"), ":/data/icon_eye.png", "i",
         make_tool<EyeDropperTool>},
        {"marquee", QT_TRANSLATE_NOOP("Tool", "Marquee"), ":/data/icon_marquee.png", "m", make_tool<MarqueeTool>},
        {"lasso", QT_TRANSLATE_NOOP("Tool", "Lasso"), ":/data/icon_lasso.png", "l", make_tool<LassoTool>},
        {"wand", QT_TRANSLATE_NOOP("Tool", "Magic Wand"), ":/data/icon_wand.png", "w", make_tool<MagicWandTool>},
    };
    return entries;
}
