#pragma once

#include <QImage>
#include <QString>

class QIODevice;

// Decodes the image that is the whole of `device` (open for reading, random
// access), the format detected from its bytes (and from the
// file name's suffix when it is a QFile), its orientation tag applied, and
// converts it to Format_ARGB32_Premultiplied. Refused before decoding:
// images of more than maxImagePixels, JPEG, BMP and GIF data that ends before
// its picture data does, JPEGs whose data runs on far beyond what their
// picture can hold, and JPEGs of more than 200 scans (each scan costs a pass
// over the whole picture). The checks read only the data's structure, never
// the whole of it, so huge data is refused at once. A 16-bit RGB PNG with a
// transparent colour gets its transparency at all 16 bits. An 8-bit RGB or
// RGBA picture is decoded straight into a recycled picture buffer of the
// memory pool, its colours premultiplied there on all threads. On failure
// returns false, leaves `image` alone and puts a short reason for the user in
// `reason` (no file name, no full stop); `outOfMemory`, when given, then says
// whether the picture's memory could not be had (the data may be whole, and
// decode later) rather than the data being at fault.
bool decode_image(QIODevice* device, QImage* image, QString* reason, bool* outOfMemory = nullptr);
