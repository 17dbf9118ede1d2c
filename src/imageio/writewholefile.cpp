#include "writewholefile.h"

#include "checkedwritedevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString tr_save(const char* text)
{
    return QCoreApplication::translate("save_image", text);
}

// A write that stopped short names its cause (a full disk, say) only when
// it is tried again (while the file is open).
QString write_failure(QSaveFile& file)
{
    if (file.isOpen())
        file.flush();
    return tr_save("the file cannot be written (%1)").arg(file.errorString());
}

} // namespace

bool write_whole_file(const QString& path, const FileContentWriter& write, QString* reason,
                      QFileDevice::Permissions permissions)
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
    // Set before a byte is in the file, so that no one else can open it
    // while it is written.
    if (permissions && !file.setPermissions(permissions)) {
        *reason = write_failure(file);
        file.cancelWriting();
        return false;
    }
    CheckedWriteDevice checked(&file);
    if (!checked.open(QIODevice::WriteOnly) || !write(&checked, reason)) {
        file.cancelWriting();
        return false;
    }
    // commit() does not notice a short write in its own final flush (Qt 6.4
    // then renames a truncated file over the old one), so flush first.
    if (checked.hasFailed() || !file.flush() || file.error() != QFileDevice::NoError) {
        *reason = checked.failure().isEmpty() ? write_failure(file)
                                              : tr_save("the file cannot be written (%1)").arg(checked.failure());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = write_failure(file);
        return false;
    }
    return true;
}
