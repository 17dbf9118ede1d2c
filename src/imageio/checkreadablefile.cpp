/*
 * Checks a path through QFileInfo without opening it, stopping at the first obstacle and leaving
 * `reason` untouched on success.
 */
#include "checkreadablefile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr_load(const char* text)
{
    return QCoreApplication::translate("load_image", text);
}

} // namespace

bool check_readable_file(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = tr_load("the file does not exist");
        return false;
    }
    // A folder would fail isFile() too, so it is tested first to get its own message.
    if (info.isDir()) {
        *reason = tr_load("it is a folder, not a file");
        return false;
    }
    if (!info.isFile()) {
        *reason = tr_load("it is a device or a pipe, not an ordinary file");
        return false;
    }
    if (!info.isReadable()) {
        *reason = tr_load("you are not allowed to read the file");
        return false;
    }
    // Size is judged last, when the path is known to be an ordinary file.
    if (info.size() == 0) {
        *reason = tr_load("the file is empty");
        return false;
    }
    return true;
}
