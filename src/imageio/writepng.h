#pragma once

#include "progresscallback.h"

class QImage;
class QIODevice;

// The compression level of a PNG saved at `quality` (0 to 100, as the save
// path takes it; -1 for the default): zlib's 9 .. 0 as Qt's writer maps
// quality, and a fast level by default that still gives files about as small
// as zlib's level 6.
int png_compression_level(int quality);

enum class PngWrite { Written, Cancelled, DeviceFailed, OutOfMemory };

// Writes `image` (Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied)
// to `device` as a PNG: 8-bit RGB when every pixel is opaque, else 8-bit
// RGBA un-premultiplied exactly as Qt's conversion to Format_ARGB32 does, so
// that the file reads back as Qt's own writer's would. Its resolution,
// offset, colour space and text go with it as Qt's writer writes them.
//
// The rows are filtered and deflated at zlib's `level` in bands on
// thread_count() threads, each band a deflate stream of its own that ends on
// a byte boundary and starts from the last 32 KiB of the band before it, so
// that the bands join into the one zlib stream of the image data. The bands
// depend on the image alone: every thread count writes the same bytes. The
// bands are written to `device` in order as they are done.
//
// `progress` (may be empty) is called on the calling thread with the rows
// done; when it refuses, the work stops and Cancelled is returned.
// DeviceFailed when the device refuses a write, OutOfMemory when memory runs
// out; whatever was written by then stays on the device.
PngWrite write_png(const QImage& image, QIODevice* device, int level, const ProgressCallback& progress);
