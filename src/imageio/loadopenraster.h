#pragma once

#include "layer.h"

#include <QList>
#include <QString>
#include <QStringList>

// The most layers and stacks an OpenRaster file may hold for this program to
// open it.
constexpr int maxOpenRasterLayers = 1000;

// Reads the OpenRaster file (.ora) at `path` into `layers`, bottom first,
// each of the picture's size (the w and h of its stack.xml) in
// Format_ARGB32_Premultiplied. Layers with an offset or of another size are
// placed on the picture, cropped to it; a nested stack is composited into
// one layer, which takes the stack's name, visibility, opacity and blend
// mode. A composite-op this program does not know is read as Normal and
// adds a warning to `warnings` (a short sentence for the status bar).
// Refused before any layer is decoded: files that are not an OpenRaster zip
// archive, pictures of more than maxImagePixels, more than
// maxOpenRasterLayers layers and stacks, layer sources with ".." or absolute
// paths, missing parts, and parts far larger than the picture can hold (a
// zip bomb is never inflated past that). Each layer's image goes through
// decode_image()'s checks and may be no larger than the picture. On failure
// returns false, leaves `layers` and `warnings` alone and puts a short reason
// for the user in `reason` (no file name, no full stop).
bool load_open_raster(const QString& path, QList<Layer>* layers, QStringList* warnings, QString* reason);
