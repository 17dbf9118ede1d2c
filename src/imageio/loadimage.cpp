/*
 * Runs decode_image() on a file only once it has passed the path check and opened.
 */
#include "loadimage.h"

#include "checkreadablefile.h"
#include "decodeimage.h"

#include <QCoreApplication>
#include <QFile>

bool load_image(const QString& path, QImage* image, QString* reason, bool* outOfMemory)
{
    // Cleared here because the early returns below never reach decode_image().
    if (outOfMemory)
        *outOfMemory = false;
    if (!check_readable_file(path, reason))
        return false;
    QFile file(path);
    // Can still fail, as the file may change after the check.
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QCoreApplication::translate("load_image", "the file cannot be read");
        return false;
    }
    return decode_image(&file, image, reason, outOfMemory);
}
