/*
 * Saves an image through QSaveFile, so that the target is replaced only at commit(). The suffix
 * picks the format, and name, format and folder are checked before a file is opened. Each failure
 * sets a reason and returns false.
 */
#include "saveimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

QString tr_save(const char* text)
{
    return QCoreApplication::translate("save_image", text);
}

} // namespace

bool save_image(const QImage& image, const QString& path, QString* reason)
{
    const QFileInfo info(path);
    // Only the text after the last dot counts, in lower case to match Qt's format names: "a.b.PNG"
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
    if (!info.absoluteDir().exists()) {
        *reason = tr_save("the folder \"%1\" does not exist")
                      .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }
    // A folder can be called "x.png" too, and would pass the checks above.
    if (info.isDir()) {
        *reason = tr_save("a folder of that name exists");
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = tr_save("the file cannot be created (%1)").arg(file.errorString());
        return false;
    }
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        // The device's own error (a full disk, say) says more than the writer's.
        *reason = tr_save("the image cannot be written (%1)")
                      .arg(file.error() != QFileDevice::NoError ? file.errorString()
                                                                 : writer.errorString());
        // Abandons the temporary file, so an existing target stays as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = tr_save("the file cannot be written (%1)").arg(file.errorString());
        return false;
    }
    return true;
}
