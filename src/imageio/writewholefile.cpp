#include "writewholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

bool write_whole_file(const QString& path, const FileContentWriter& write, QString* reason)
{
    const QFileInfo info(path);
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
    if (!write(&file, reason)) {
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
