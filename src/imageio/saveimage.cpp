/*
 * Saves one image in the format its file suffix names: the suffix is checked against the formats
 * Qt can write, then write_image() runs as the callback that fills the file write_whole_file()
 * hands it.
 */
#include "saveimage.h"

#include "writeimage.h"
#include "writewholefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>

namespace {

QString tr_save(const char* text)
{
    return QCoreApplication::translate("save_image", text);
}

} // namespace

bool save_image(const QImage& image, const QString& path, QString* reason, int quality,
                QFileDevice::Permissions permissions, const ProgressCallback& progress)
{
    const QFileInfo info(path);
    // Qt lists its formats in lower case, and suffix() takes what follows the last dot: "a.b.PNG"
    // gives "png".
    const QByteArray format = info.suffix().toLower().toLatin1();
    if (format.isEmpty()) {
        *reason = tr_save("the file name has no suffix, such as .png, to choose the image format");
        return false;
    }
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        *reason = tr_save("no image format can be written for the suffix \".%1\"")
                      .arg(QString::fromLatin1(format));
        return false;
    }
    return write_whole_file(
        path,
        [&](QIODevice* file, QString* why) {
            return write_image(image, file, format, quality, why, progress);
        },
        reason, permissions);
}
