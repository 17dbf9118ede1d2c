#include "writeimage.h"

#include "checkedwritedevice.h"
#include "writepng.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Whether the program's own PNG writer takes `image`: the formats of a picture.
bool own_png(const QImage& image, const QByteArray& format)
{
    return format == "png"
        && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            || image.format() == QImage::Format_ARGB32_Premultiplied);
}

// What Qt's writer of `format` is given for `image`. Its XPM writer reads the
// bytes of a premultiplied pixel as colour, which would save a translucent
// picture darker: it gets straight colour. The others take premultiplied
// pixels as they are (TIFF stores them so, as associated alpha), which
// spares large pictures a copy.
QImage for_qt_writer(const QImage& image, const QByteArray& format)
{
    if (format == "xpm" && image.format() == QImage::Format_ARGB32_Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

// Qt's icon writers scale a picture larger than an icon can be (ICO and CUR
// hold at most 256 x 256 pixels, ICNS squares of a power of two) to a size
// they can hold, and report success.
bool icon_format(const QByteArray& format)
{
    return format == "ico" || format == "cur" || format == "icns";
}

// Encodes `image` as the icon `format` in memory; null, with `reason` set,
// when the icon would not hold the picture at its own size. Icons are small
// whatever the picture: the copy costs little.
QByteArray encode_icon(const QImage& image, const QByteArray& format, QString* reason)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    if (!writer.write(for_qt_writer(image, format))) {
        *reason = writer.errorString();
        return QByteArray();
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    // The ICNS reader tells no size before it reads.
    QImageReader reader(&in, format);
    QSize kept = reader.size();
    if (!kept.isValid())
        kept = reader.read().size();
    if (kept != image.size()) {
        *reason = QCoreApplication::translate("write_image",
                                              "%1 files hold no picture of %2 x %3 pixels: it would be "
                                              "kept at %4 x %5")
                      .arg(QString::fromLatin1(format.toUpper()))
                      .arg(image.width())
                      .arg(image.height())
                      .arg(kept.width())
                      .arg(kept.height());
        return QByteArray();
    }
    return bytes;
}

} // namespace

bool write_image(const QImage& image, QIODevice* device, const QByteArray& format, int quality, QString* reason,
                 const ProgressCallback& progress)
{
    CheckedWriteDevice checked(device);
    if (!checked.open(QIODevice::WriteOnly)) {
        *reason = QCoreApplication::translate("write_image", "the file cannot be written");
        return false;
    }
    bool encoded = false;
    QString encoderFailure;
    if (own_png(image, format)) {
        switch (write_png(image, &checked, png_compression_level(quality), progress)) {
        case PngWrite::Written:
            encoded = true;
            break;
        case PngWrite::Cancelled:
            reason->clear();
            return false;
        case PngWrite::OutOfMemory:
            *reason = QCoreApplication::translate("write_image", "there is not enough memory to write it");
            return false;
        case PngWrite::DeviceFailed:
            break;
        }
    } else if (icon_format(format)) {
        const QByteArray icon = encode_icon(image, format, &encoderFailure);
        encoded = !icon.isNull() && checked.write(icon) == icon.size();
    } else {
        QImageWriter writer(&checked, format);
        writer.setQuality(quality);
        encoded = writer.write(for_qt_writer(image, format));
        encoderFailure = writer.errorString();
    }
    if (encoded && !checked.hasFailed())
        return true;
    // The device's cause says more than the encoder's message.
    QString cause = checked.failure();
    if (cause.isEmpty() && checked.hasFailed())
        cause = QCoreApplication::translate("write_image", "not all of it could be written; the disk may be full");
    if (cause.isEmpty())
        cause = encoderFailure;
    *reason = QCoreApplication::translate("write_image", "the image cannot be written (%1)").arg(cause);
    return false;
}
