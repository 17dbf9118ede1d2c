#pragma once

#include <QImage>

class QIODevice;

// Decodes the PNG that is the rest of `device` when it is 8-bit grey, RGB or RGBA,
// not interlaced, without a transparent colour, and its colour space is one
// of an ICC profile or sRGB chunk or none: the pixels and metadata of Qt's
// reader (resolution, offset, colour space, text before and after the
// picture data), the rows converted to Format_ARGB32_Premultiplied in bands
// while the next rows decode (BandedPicture). Any other PNG is declined:
// null with `declined` set, the device read from. Null with `declined`
// clear when the data is damaged or the picture's memory cannot be had.
QImage decode_png(QIODevice* device, bool* declined);
