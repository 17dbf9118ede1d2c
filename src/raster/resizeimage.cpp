/*
 * Scales in premultiplied form and converts again afterwards, so the result's format does not
 * depend on what the scaler returns.
 */
#include "resizeimage.h"

QImage resize_image(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    // An unchanged size bypasses the scaler, so nothing is resampled.
    if (size == image.size())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Premultiplied pixels average without dark fringes at transparent edges.
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? QImage() : scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
