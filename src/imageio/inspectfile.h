#pragma once

#include <QByteArray>

// What the layout of an image file says before it is decoded.
struct FileLayout {
    // False when the file ends before its image data does (a cut-off
    // download, a copy interrupted). Qt's JPEG, BMP and GIF readers fill the
    // missing part with grey or black and report success; this catches it.
    bool complete = true;
    // JPEG: the number of scans (passes over the picture). Decoding time
    // grows with the scans times the picture's size.
    int scans = 0;
};

// Walks the structure of a file of `format` (Qt's format name, such as
// "jpeg") held in `data`, `size` bytes. Formats other than JPEG, BMP and GIF
// are reported complete: their readers detect missing data themselves.
FileLayout inspect_file(const QByteArray& format, const uchar* data, qint64 size);
