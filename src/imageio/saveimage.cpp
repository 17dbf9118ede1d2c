#include "saveimage.h"

#include "writewholefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

QString tr_save(const char* text)
{
    return QCoreApplication::translate("save_image", text);
}

} // namespace

bool save_image(const QImage& image, const QString& path, QString* reason, int quality)
{
    const QFileInfo info(path);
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
        [&](QSaveFile* file, QString* why) {
            QImageWriter writer(file, format);
            writer.setQuality(quality);
            if (writer.write(image))
                return true;
            // On a full disk the file knows the cause (which says more than
            // the writer's message) but names it only once a flush has failed.
            const bool deviceFailed = !file->flush() || file->error() != QFileDevice::NoError;
            *why = tr_save("the image cannot be written (%1)")
                       .arg(deviceFailed ? file->errorString() : writer.errorString());
            return false;
        },
        reason);
}
