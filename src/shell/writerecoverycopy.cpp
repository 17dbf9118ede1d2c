#include "writerecoverycopy.h"

#include "recoverycopy.h"
#include "saveimage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

QString write_recovery_copy(const QImage& image, const QByteArray& record, const QString& picturePath,
                            const QString& recordPath, const QString& previousPicturePath)
{
    QString reason;
    if (!save_image(image, picturePath, &reason, -1, RecoveryCopy::filePermissions))
        return reason;
    // Flushed before commit(), which misses a short write in its own flush.
    QSaveFile file(recordPath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(RecoveryCopy::filePermissions)
        || file.write(record) != record.size() || !file.flush() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        QFile::remove(picturePath);
        return QCoreApplication::translate("write_recovery_copy", "the record cannot be written (%1)").arg(error);
    }
    if (!previousPicturePath.isEmpty() && previousPicturePath != picturePath)
        QFile::remove(previousPicturePath);
    return QString();
}
