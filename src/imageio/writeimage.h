#pragma once

#include "progresscallback.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

// Encodes `image` as `format` (Qt's format name, such as "png") onto `device`,
// open for writing (TIFF also seeks back), at `quality` (0 to 100 for the
// formats that take one; -1 is the format's default). True only when the
// encoder succeeded and every byte it gave reached the device whole: a short
// or failed write or seek of the device fails the write even where Qt's
// encoder goes on as if it had succeeded, and so does an error the device
// (a file) has recorded meanwhile. On failure returns false and puts a short
// reason for the user in `reason`; what reached the device is then garbage.
// An icon format (ICO, CUR, ICNS) that would keep the picture at another
// size than its own, as Qt's writers do unasked, fails the write too.
// A picture (32-bit) as "png" goes to write_png() at the level of `quality`,
// reporting its rows to `progress` (may be empty); when that refuses, returns
// false with `reason` empty.
bool write_image(const QImage& image, QIODevice* device, const QByteArray& format, int quality, QString* reason,
                 const ProgressCallback& progress = ProgressCallback());
