/*
 * Decodes an image file in stages, the cheap checks first: file status, then format, then the size
 * in the header, and only then the pixels. Each failure sets a reason and returns at once, and the
 * caller's image is assigned only after the last step has succeeded.
 */
#include "loadimage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

namespace {

constexpr qint64 maxPixels = qint64(1) << 28;
// Qt's own guard on decoding, in megabytes: the largest image accepted above,
// decoded at up to 8 bytes per pixel (16-bit-per-channel formats).
constexpr int decodeLimitMegabytes = int((maxPixels * 8) >> 20);

QString tr_load(const char* text)
{
    return QCoreApplication::translate("load_image", text);
}

QString read_error_reason(const QImageReader& reader)
{
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return tr_load("the file is not an image, or its format is not supported");
    case QImageReader::InvalidDataError:
        return tr_load("the file is damaged or incomplete");
    case QImageReader::DeviceError:
    case QImageReader::FileNotFoundError:
        return tr_load("the file cannot be read");
    default:
        return tr_load("the image cannot be decoded (%1)").arg(reader.errorString());
    }
}

} // namespace

bool load_image(const QString& path, QImage* image, QString* reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = tr_load("the file does not exist");
        return false;
    }
    if (info.isDir()) {
        *reason = tr_load("it is a folder, not a file");
        return false;
    }
    if (!info.isReadable()) {
        *reason = tr_load("you are not allowed to read the file");
        return false;
    }

    // The limit is static in QImageReader, so it also applies to later readers in the process. It
    // comes to 2^28 pixels * 8 bytes = 2048 MB.
    QImageReader::setAllocationLimit(decodeLimitMegabytes);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        *reason = read_error_reason(reader);
        return false;
    }
    // Asking for the size reads only the header, so a huge image is refused at once.
    const QSize size = reader.size();
    // Widening before multiplying avoids int overflow: 65536 x 65536 does not fit in 32 bits. A
    // format that cannot tell its size in advance skips this check and is left to the allocation
    // limit.
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels) {
        *reason = tr_load("the image is too large: %1 x %2 pixels").arg(size.width()).arg(size.height());
        return false;
    }

    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        *reason = read_error_reason(reader);
        return false;
    }
    // The conversion may need a second full-size buffer, so it can fail even though decoding
    // succeeded.
    QImage converted = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        *reason = tr_load("there is not enough memory to open it");
        return false;
    }
    *image = converted;
    return true;
}
