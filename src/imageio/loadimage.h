#pragma once

#include <QImage>
#include <QString>

// The most pixels an image may have: the largest picture the program opens,
// and so the largest it makes (1 GiB at 32 bits, 16384 x 16384).
constexpr qint64 maxImagePixels = qint64(1) << 28;

// Reads the image file at `path` with decode_image() and its checks, after
// refusing what is not an ordinary readable file (check_readable_file()).
// On failure returns false, leaves `image` alone and puts a short reason for
// the user in `reason` (no file name, no full stop); `outOfMemory`, when
// given, then says whether the picture's memory could not be had (the file
// may be whole, and open later) rather than the file being at fault.
bool load_image(const QString& path, QImage* image, QString* reason, bool* outOfMemory = nullptr);
