#pragma once

#include <QString>
#include <QStringList>

// The name filters of the open and save dialogs, built from the image formats
// the toolkit can read and write on this system and OpenRaster (.ora, read
// and written by load_open_raster() and save_open_raster()), and the suffix
// rule of the save dialog.
class ImageFormats
{
public:
    // "Images (*.png *.ora ...)" with every readable suffix, PNG first and
    // OpenRaster second, then "All files (*)".
    static QStringList openFilters();
    // One "<NAME> image (*.<suffix> ...)" filter per writable format, PNG
    // first, "OpenRaster image (*.ora)" second; the suffixes of one format
    // ("jpg" and "jpeg", "tif" and "tiff") share one filter, the usual suffix
    // first.
    static QStringList saveFilters();
    // The save filter that lists the suffix of `path`; the first filter when
    // none does.
    static QString saveFilterFor(const QString& path);
    // Whether the suffix of `path` names a format that is written: one the
    // toolkit writes on this system, or OpenRaster.
    static bool canSave(const QString& path);
    // The name of the format written for `path` ("JPEG", "WebP") when it
    // takes a quality from 0 to 100; empty for the others.
    static QString qualityFormat(const QString& path);
    // Whether the format written for `path` keeps transparency: false for
    // JPEG, BMP, the Netpbm formats, WBMP and XBM, which write every pixel
    // opaque; true for the others (PNG, TIFF, WebP, ICO, OpenRaster, ...).
    static bool keepsTransparency(const QString& path);
    // Whether `path` names an OpenRaster file by its suffix (".ora", in any case).
    static bool isOpenRaster(const QString& path);
    // `path` with the first suffix of `filter` appended when the file name has
    // no suffix of its own; otherwise `path` unchanged.
    static QString withFilterSuffix(const QString& path, const QString& filter);
};
