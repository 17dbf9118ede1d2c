/*
 * Writes a recovery picture and then the record that goes with it, and drops the older picture
 * last. The steps run strictly in that order, each only after the one before succeeded, and the
 * first failure returns its reason. The single-image overload wraps its image in one layer and
 * joins the same path.
 */
#include "writerecoverycopy.h"

#include "imageformats.h"
#include "saveopenraster.h"
#include "recoverycopy.h"
#include "saveimage.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

QString write_recovery_copy(const QImage& image, const QByteArray& record, const QString& picturePath,
                            const QString& recordPath, const QString& previousPicturePath)
{
    Layer layer;
    layer.image = image;
    return write_recovery_copy(QList<Layer>{layer}, record, picturePath, recordPath, previousPicturePath);
}

QString write_recovery_copy(const QList<Layer>& layers, const QByteArray& record, const QString& picturePath,
                            const QString& recordPath, const QString& previousPicturePath)
{
    QString reason;
    // Outside OpenRaster the list must hold at least one layer, since constFirst() needs an
    // element.
    const bool saved = ImageFormats::isOpenRaster(picturePath)
        ? save_open_raster(layers, picturePath, &reason, RecoveryCopy::filePermissions)
        : save_image(layers.constFirst().image, picturePath, &reason, -1, RecoveryCopy::filePermissions);
    if (!saved)
        return reason;
    // Flushed before commit(), which misses a short write in its own flush.
    QSaveFile file(recordPath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(RecoveryCopy::filePermissions)
        || file.write(record) != record.size() || !file.flush() || !file.commit()) {
        // Read before the clean-up below, so the message keeps the cause of the failure.
        const QString error = file.errorString();
        file.cancelWriting();
        QFile::remove(picturePath);
        return QCoreApplication::translate("write_recovery_copy", "the record cannot be written (%1)").arg(error);
    }
    // With an unchanged path this would delete the picture just written.
    if (!previousPicturePath.isEmpty() && previousPicturePath != picturePath)
        QFile::remove(previousPicturePath);
    return QString();
}
