#pragma once

#include <QImage>
#include <QString>

// Reads the image file at `path`, the format detected from the file, its
// orientation tag applied, and converts it to Format_ARGB32_Premultiplied.
// Images of more than 2^28 pixels (1 GiB at 32 bits, 16384 x 16384) are
// refused before decoding. On failure returns false, leaves `image` alone and
// puts a short reason for the user in `reason` (no file name, no full stop).
bool load_image(const QString& path, QImage* image, QString* reason);
