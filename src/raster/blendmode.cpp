/*
 * One table, indexed by a mode's numeric value, serves both directions: the getters read a row
 * directly, and the parser searches the rows and turns the matching index back into a mode.
 */
#include "blendmode.h"

#include <QtGlobal>

namespace {

// A missing last row would still compile, leaving null pointers, so a new mode needs its row at
// its enumerator's position.
struct BlendModeNames
{
    // Only marked for extraction here; the caller looks up the translation.
    const char* name;
    const char* compositeOp;
};

// In the order of BlendMode.
constexpr BlendModeNames blendModeNames[blendModeCount] = {
    {QT_TRANSLATE_NOOP("BlendMode", "Normal"), "svg:src-over"},
    {QT_TRANSLATE_NOOP("BlendMode", "Multiply"), "svg:multiply"},
    {QT_TRANSLATE_NOOP("BlendMode", "Screen"), "svg:screen"},
    {QT_TRANSLATE_NOOP("BlendMode", "Overlay"), "svg:overlay"},
    {QT_TRANSLATE_NOOP("BlendMode", "Darken"), "svg:darken"},
    {QT_TRANSLATE_NOOP("BlendMode", "Lighten"), "svg:lighten"},
    {QT_TRANSLATE_NOOP("BlendMode", "Color Dodge"), "svg:color-dodge"},
    {QT_TRANSLATE_NOOP("BlendMode", "Color Burn"), "svg:color-burn"},
    {QT_TRANSLATE_NOOP("BlendMode", "Hard Light"), "svg:hard-light"},
    {QT_TRANSLATE_NOOP("BlendMode", "Soft Light"), "svg:soft-light"},
    {QT_TRANSLATE_NOOP("BlendMode", "Difference"), "svg:difference"},
    {QT_TRANSLATE_NOOP("BlendMode", "Exclusion"), "svg:exclusion"},
    {QT_TRANSLATE_NOOP("BlendMode", "Hue"), "svg:hue"},
    {QT_TRANSLATE_NOOP("BlendMode", "Saturation"), "svg:saturation"},
    {QT_TRANSLATE_NOOP("BlendMode", "Color"), "svg:color"},
    {QT_TRANSLATE_NOOP("BlendMode", "Luminosity"), "svg:luminosity"},
};

} // namespace

const char* blend_mode_name(BlendMode mode)
{
    return blendModeNames[int(mode)].name;
}

QString blend_mode_composite_op(BlendMode mode)
{
    return QString::fromLatin1(blendModeNames[int(mode)].compositeOp);
}

bool blend_mode_from_composite_op(const QString& compositeOp, BlendMode* mode)
{
    for (int i = 0; i < blendModeCount; ++i) {
        // The whole string must match, case and prefix included: "svg:multiply" matches at i = 1,
        // BlendMode::Multiply, but "multiply" matches no row.
        if (compositeOp == QLatin1String(blendModeNames[i].compositeOp)) {
            *mode = BlendMode(i);
            return true;
        }
    }
    return false;
}
