#pragma once

#include "progresscallback.h"

#include <QFileDevice>
#include <QImage>
#include <QString>

// Writes `image` to `path` in the format named by the path's suffix, at
// `quality` (0 to 100, for the formats that take one; -1 is the format's
// default). The file is written to a temporary file beside the target
// and renamed over it only when the whole image was written (see
// write_image()), so a failure, a full disk among them, leaves an existing
// file untouched and no temporary file behind. The new file has
// `permissions` whatever the umask when they are given, else those of the
// file it replaces or, for a new file, the umask's. On failure
// returns false and puts a short reason for the user in `reason` (no file
// name, no full stop). A PNG is written on all threads and reports its rows
// to `progress` (may be empty), on the calling thread; when that refuses,
// returns false with `reason` empty, the existing file untouched.
bool save_image(const QImage& image, const QString& path, QString* reason, int quality = -1,
                QFileDevice::Permissions permissions = {}, const ProgressCallback& progress = ProgressCallback());
