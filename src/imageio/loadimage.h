#pragma once

#include <QImage>
#include <QString>

// Reads the image file at `path`, the format detected from the file, its
// orientation tag applied, and converts it to Format_ARGB32_Premultiplied.
// Refused before decoding: pipes and devices, empty files, images of more than 2^28 pixels
// (1 GiB at 32 bits, 16384 x 16384), JPEG, BMP and GIF files that end before
// their picture data does, JPEGs whose data runs on far beyond what their
// picture can hold, and JPEGs of more than 200 scans (each scan costs a pass
// over the whole picture). The checks read only the file's structure, never
// the whole file, so a huge file is refused at once. A 16-bit RGB PNG with a
// transparent colour gets its transparency at all 16 bits. On failure returns false, leaves `image`
// alone and puts a short reason for the user in `reason` (no file name, no
// full stop).
bool load_image(const QString& path, QImage* image, QString* reason);
