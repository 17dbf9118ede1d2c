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

QString write_failure(const QSaveFile& file)
{
    return tr_save("the file cannot be written (%1)").arg(file.errorString());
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
    if (!info.absoluteDir().exists()) {
        *reason = tr_save("the folder \"%1\" does not exist")
                      .arg(QDir::toNativeSeparators(info.absolutePath()));
        return false;
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = tr_save("the file cannot be created (%1)").arg(file.errorString());
        return false;
    }
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        // On a full disk the file knows the cause (which says more than the
        // writer's message) but names it only once a flush has failed.
        const bool deviceFailed = !file.flush() || file.error() != QFileDevice::NoError;
        *reason = tr_save("the image cannot be written (%1)")
                      .arg(deviceFailed ? file.errorString() : writer.errorString());
        file.cancelWriting();
        return false;
    }
    // commit() does not notice a short write in its own final flush (Qt 6.4
    // then renames a truncated file over the old one), so flush first.
    if (!file.flush()) {
        *reason = write_failure(file);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = write_failure(file);
        return false;
    }
    return true;
}
