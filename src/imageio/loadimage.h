#pragma once

#include <QImage>
#include <QString>

// The most pixels an image may have: the largest picture the program opens,
// and so the largest it makes (1 GiB at 32 bits, 16384 x 16384).
constexpr qint64 maxImagePixels = qint64(1) << 28;

// Reads the image file at `path`, the format detected from the file, its
// orientation tag applied, and converts it to Format_ARGB32_Premultiplied.
// Refused before decoding: pipes and devices, empty files, images of more
// than maxImagePixels, JPEG, BMP and GIF files that end before their picture
// data does, and JPEGs of more than 200 scans (each scan costs a pass over
// the whole picture). On failure returns false, leaves `image`
// alone and puts a short reason for the user in `reason` (no file name, no
// full stop).
bool load_image(const QString& path, QImage* image, QString* reason);
