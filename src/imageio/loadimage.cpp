#include "loadimage.h"

#include "inspectfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <utility>

namespace {

// Qt's own guard on decoding, in megabytes: the largest image accepted above,
// decoded at up to 8 bytes per pixel (16-bit-per-channel formats).
constexpr int decodeLimitMegabytes = int((maxImagePixels * 8) >> 20);
// Normal progressive JPEGs have about ten scans, and Qt decodes the whole
// picture once per scan: thousands of them (a known way to stall decoders)
// would take minutes on a large picture.
constexpr int maxJpegScans = 200;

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

// The file's layout, read through a mapping where the file allows one.
FileLayout layout_of(const QString& path, const QByteArray& format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileLayout();
    if (const uchar* mapped = file.map(0, file.size()))
        return inspect_file(format, mapped, file.size());
    const QByteArray bytes = file.readAll();
    return inspect_file(format, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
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
    // A pipe or a device would block the reader or never end.
    if (!info.isFile()) {
        *reason = tr_load("it is a device or a pipe, not an ordinary file");
        return false;
    }
    if (!info.isReadable()) {
        *reason = tr_load("you are not allowed to read the file");
        return false;
    }
    if (info.size() == 0) {
        *reason = tr_load("the file is empty");
        return false;
    }

    QImageReader::setAllocationLimit(decodeLimitMegabytes);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        *reason = read_error_reason(reader);
        return false;
    }
    // Asking for the size reads only the header, so a huge image is refused at once.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxImagePixels) {
        *reason = tr_load("the image is too large: %1 x %2 pixels").arg(size.width()).arg(size.height());
        return false;
    }

    // Qt's readers fill a cut-off JPEG, BMP or GIF with grey or black and
    // report success: opening it would pass damage off as the picture.
    const FileLayout layout = layout_of(path, reader.format());
    if (!layout.complete) {
        *reason = tr_load("the file is damaged or incomplete");
        return false;
    }
    if (layout.scans > maxJpegScans) {
        *reason = tr_load("the JPEG picture is stored in %1 passes, too many to decode in "
                          "reasonable time (at most %2)")
                      .arg(layout.scans)
                      .arg(maxJpegScans);
        return false;
    }

    QImage decoded = reader.read();
    if (decoded.isNull()) {
        *reason = read_error_reason(reader);
        return false;
    }
    // Converted in place where Qt can (same or smaller depth): a picture
    // near the limit then needs no second gigabyte.
    QImage converted = std::move(decoded).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        *reason = tr_load("there is not enough memory to open it");
        return false;
    }
    *image = converted;
    return true;
}
