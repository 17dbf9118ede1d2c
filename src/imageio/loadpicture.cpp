/*
 * Picks the reader with ImageFormats::isOpenRaster(); either reader fills its own part of the
 * result, and both share the reason.
 */
#include "loadpicture.h"

#include "imageformats.h"
#include "loadimage.h"
#include "loadopenraster.h"

LoadedPicture load_picture(const QString& path)
{
    LoadedPicture picture;
    if (ImageFormats::isOpenRaster(path))
        picture.loaded = load_open_raster(path, &picture.layers, &picture.warnings, &picture.reason);
    else
        picture.loaded = load_image(path, &picture.image, &picture.reason);
    return picture;
}
