#pragma once

#include <QImage>
#include <QString>

// Writes `image` to `path` in the format named by the path's suffix, at
// `quality` (0 to 100, for the formats that take one; -1 is the format's
// default). The file is written to a temporary file beside the target
// and renamed over it only when the whole image was written, so a failure
// leaves an existing file untouched and no temporary file behind. On failure
// returns false and puts a short reason for the user in `reason` (no file
// name, no full stop).
bool save_image(const QImage& image, const QString& path, QString* reason, int quality = -1);
