#pragma once

#include <QImage>

class QIODevice;

// Decodes the JPEG that is the rest of `device` when it is 8-bit grey, YCbCr
// or RGB and carries no Exif data (whose orientation is left to Qt's
// reader): the pixels and metadata of Qt's reader (resolution, comments,
// ICC colour space), libjpeg writing each row straight into the memory
// pool's picture as Format_ARGB32_Premultiplied, its colour conversion part
// of the decoding (BandedPicture). Any other JPEG is declined: null with `declined`
// set, the device read from. Null with `declined` clear when the data is
// damaged or the picture's memory cannot be had.
QImage decode_jpeg(QIODevice* device, bool* declined);
