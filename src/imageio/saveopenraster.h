#pragma once

#include "layer.h"

#include <QFileDevice>
#include <QList>
#include <QString>

// Writes `layers` (bottom first, at least one, all of one size) to `path` as
// an OpenRaster file: the mimetype entry first and stored, stack.xml (layers
// top first), one PNG per layer under data/, mergedimage.png (the composite)
// and Thumbnails/thumbnail.png (the composite scaled to fit 256 x 256). The
// PNGs are encoded on thread_count() threads. The file is written to a
// temporary file beside the target and renamed over it only when it was
// written whole, so a failure leaves an existing file untouched and no
// temporary file behind. The new file has `permissions` when they are given
// (see write_whole_file()). On failure returns false and puts a short reason
// for the user in `reason` (no file name, no full stop).
bool save_open_raster(const QList<Layer>& layers, const QString& path, QString* reason,
                      QFileDevice::Permissions permissions = {});
