#include "clipboardimage.h"

#include "decodeimage.h"
#include "loadimage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {

// The copied picture's document and top-left corner: "uuid x y".
const QString originFormat = QStringLiteral("application/x-pintamo-origin");

QString tr_clipboard(const char* text)
{
    return QCoreApplication::translate("ClipboardImage", text);
}

const QString qtImageFormat = QStringLiteral("application/x-qt-image");
const QString fileListFormat = QStringLiteral("text/uri-list");

// The image/... types among `offered` that Qt has a reader for.
QStringList readable_formats(const QStringList& offered)
{
    const QList<QByteArray> known = QImageReader::supportedMimeTypes();
    QStringList formats;
    for (const QString& format : offered)
        if (format.startsWith(QLatin1String("image/")) && known.contains(format.toLatin1()))
            formats << format;
    return formats;
}

// The first local file named by `data` when it is an ordinary file: reading
// the header of a pipe or a device could block the program.
QString first_local_file(const QMimeData* data)
{
    // The first local URL decides: if it names a folder, the result is empty even when an ordinary
    // file follows.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return QFileInfo(url.toLocalFile()).isFile() ? url.toLocalFile() : QString();
    return QString();
}

QString no_image_reason()
{
    return tr_clipboard("The clipboard holds no image");
}

bool too_large(const QSize& size)
{
    // Widened before multiplying, since 65536 x 65536 would already overflow an int.
    return qint64(size.width()) * size.height() > maxImagePixels;
}

QString too_large_reason(const QSize& size)
{
    return tr_clipboard("The clipboard's image is too large: %1 x %2 pixels").arg(size.width()).arg(size.height());
}

// Encoded bytes, through the checks and the limits of opening a file: cut-off
// and oversized pictures are refused as they are there.
bool decode(const QByteArray& bytes, QImage* image, QString* reason)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString why;
    if (decode_image(&buffer, image, &why))
        return true;
    *reason = tr_clipboard("Cannot paste the clipboard's image: %1").arg(why);
    return false;
}

// Any picture of `data`, in whatever format it comes. Encoded bytes come
// first: an image that the toolkit decodes from them itself would pass a
// cut-off picture off as whole.
bool read_any(const QMimeData* data, QImage* image, QString* reason)
{
    const QStringList formats = readable_formats(data->formats());
    if (!formats.isEmpty())
        return decode(data->data(formats.first()), image, reason);
    if (data->hasImage()) {
        const QImage handed = qvariant_cast<QImage>(data->imageData());
        if (!handed.isNull()) {
            *image = handed;
            return true;
        }
    }
    const QString path = first_local_file(data);
    if (!path.isEmpty() && QImageReader(path).canRead()) {
        QString why;
        if (load_image(path, image, &why))
            return true;
        *reason = tr_clipboard("Cannot paste \"%1\": %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    *reason = no_image_reason();
    return false;
}

} // namespace

QMimeData* ClipboardImage::mimeData(const QImage& image, const QUuid& document, const QPoint& topLeft)
{
    auto* data = new QMimeData;
    data->setImageData(image);
    // The fields are separated by single spaces, as origin() expects; negative coordinates survive
    // because it reads them with toInt().
    data->setData(originFormat, QStringLiteral("%1 %2 %3")
                                    .arg(document.toString(QUuid::WithoutBraces))
                                    .arg(topLeft.x())
                                    .arg(topLeft.y())
                                    .toLatin1());
    return data;
}

bool ClipboardImage::offersImage(const QStringList& formats)
{
    return formats.contains(qtImageFormat) || formats.contains(fileListFormat)
        || !readable_formats(formats).isEmpty();
}

QString ClipboardImage::encodedFormat(const QStringList& formats)
{
    const QStringList readable = readable_formats(formats);
    if (!readable.isEmpty())
        return readable.first();
    return formats.contains(fileListFormat) ? fileListFormat : QString();
}

bool ClipboardImage::read(const QMimeData* data, QImage* image, QString* reason)
{
    if (!data) {
        *reason = no_image_reason();
        return false;
    }
    // Works on a local image, so the caller's `image` stays untouched when any later step fails.
    QImage found;
    if (!read_any(data, &found, reason))
        return false;
    // Covers the pictures that did not pass the header check in decode(), such as those Qt hands
    // over directly.
    if (too_large(found.size())) {
        *reason = too_large_reason(found.size());
        return false;
    }
    // Moving lets Qt reuse the pixel memory where it can, instead of holding two copies of a large
    // picture.
    QImage converted = std::move(found).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) {
        *reason = tr_clipboard("Not enough memory to paste the clipboard's image");
        return false;
    }
    *image = converted;
    return true;
}

bool ClipboardImage::origin(const QMimeData* data, const QUuid& document, QPoint* topLeft)
{
    if (!data || !data->hasFormat(originFormat))
        return false;
    const QList<QByteArray> fields = data->data(originFormat).split(' ');
    // A copy made from another document is turned down here, as its position would mean nothing in
    // this one.
    if (fields.size() != 3 || QUuid::fromString(QLatin1String(fields[0])) != document)
        return false;
    bool xOk = false;
    bool yOk = false;
    // Both numbers are parsed before either is trusted, so `topLeft` is written only when the
    // whole note is valid.
    const QPoint at(fields[1].toInt(&xOk), fields[2].toInt(&yOk));
    if (!xOk || !yOk)
        return false;
    *topLeft = at;
    return true;
}
