/*
 * Passes a picture's descriptive properties to another image through QImage's setters.
 */
#include "copyimagemetadata.h"

#include <QColorSpace>
#include <QImage>

void copy_image_metadata(const QImage& from, QImage& to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    to.setColorSpace(from.colorSpace());
    // Merges the texts: a key that only `to` has stays.
    for (const QString& key : from.textKeys())
        to.setText(key, from.text(key));
}
