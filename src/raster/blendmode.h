#pragma once

#include <QString>

// How a layer's colours mix with those below it: plain source-over (Normal)
// and the separable and non-separable modes of the W3C compositing and
// blending rules.
enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
};

constexpr int blendModeCount = int(BlendMode::Luminosity) + 1;

// The mode's name for the user, untranslated ("Color Dodge"): a source text
// of the "BlendMode" translation context.
const char* blend_mode_name(BlendMode mode);

// The mode's OpenRaster composite-op ("svg:src-over", "svg:color-dodge").
QString blend_mode_composite_op(BlendMode mode);

// The mode a composite-op names; false, and `mode` left alone, for one this
// program does not know.
bool blend_mode_from_composite_op(const QString& compositeOp, BlendMode* mode);
