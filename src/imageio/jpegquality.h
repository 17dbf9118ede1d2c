#pragma once

#include <QString>

class QIODevice;

// The quality (1 to 100) on the scale of the IJG library's quality setting,
// which nearly every JPEG writer uses, that the file's luminance quantisation
// table comes closest to: exact for a file written at that setting, the nearest
// for one written with tables of its own. Reads only the segments before the
// first scan, through a bounded window. -1 when the device holds no JPEG or
// no luminance table.
int jpeg_quality(QIODevice* device);
// The same for the file at `path`; -1 when it cannot be read.
int jpeg_quality(const QString& path);
