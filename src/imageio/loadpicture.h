#pragma once

#include "layer.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A picture file read as the program opens it: an OpenRaster file's layers,
// any other file's one image (see load_open_raster() and load_image()).
struct LoadedPicture
{
    bool loaded = false;
    // OpenRaster's layers, bottom first; empty for the other formats.
    QList<Layer> layers;
    // The image of the other formats.
    QImage image;
    // What was passed over in a file that loaded (OpenRaster).
    QStringList warnings;
    // Why the file did not load, for the user.
    QString reason;
};

// Reads the picture at `path`, by its suffix. Reads files only: safe on any
// thread, so that a picture can be read while the GUI thread does other work.
LoadedPicture load_picture(const QString& path);
