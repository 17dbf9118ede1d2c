#pragma once

#include <QByteArray>

class QIODevice;

// What the layout of an image file says before it is decoded.
struct FileLayout {
    // False when the file ends before its image data does (a cut-off
    // download, a copy interrupted). Qt's JPEG, BMP and GIF readers fill the
    // missing part with grey or black and report success; this catches it.
    bool complete = true;
    // JPEG: the data of a scan, or the gap between two segments, runs on far
    // beyond anything the picture can hold (a preallocated download that was
    // never filled, a file grown with zeros). Not complete either.
    bool oversized = false;
    // JPEG: the number of scans (passes over the picture). Decoding time
    // grows with the scans times the picture's size.
    int scans = 0;
    // PNG of 16-bit RGB samples with a transparent colour (a tRNS chunk):
    // the colour, and where its chunk lies in the file, [keyStart, keyEnd).
    // Qt's reader misreads these files (it lays out the pixels as if libpng
    // added the alpha), so the loader reads them without the chunk and
    // applies the colour itself.
    bool hasColourKey = false;
    quint16 colourKey[3] = {0, 0, 0};
    qint64 keyStart = 0;
    qint64 keyEnd = 0;
};

// Walks the structure of a file of `format` (Qt's format name, such as
// "jpeg") read from `device`, open and random-access, from its start to its
// size(). Reads only what the structure needs, in pieces of bounded size,
// never the whole file: a huge file costs no more memory than a small one,
// and no more time than its picture data. Formats other than JPEG, BMP and
// GIF are reported complete: their readers detect missing data themselves.
// PNG files are walked up to their image data, for the colour key.
// A JPEG whose last scan holds all of its picture but lacks the end marker
// is complete (baseline and extended, Huffman-coded ones; progressive and
// arithmetic-coded ones need the marker).
FileLayout inspect_file(const QByteArray& format, QIODevice* device);
