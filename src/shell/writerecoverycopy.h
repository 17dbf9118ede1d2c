#pragma once

#include "layer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Writes one recovery copy; made to run on a worker thread (it touches no
// object but its arguments). The picture goes to `picturePath` (its suffix
// picks the format: an OpenRaster file keeps every layer, any other the
// bottom layer's pixels), then `record` to `recordPath`, each through a temporary
// file renamed into place only when whole; then `previousPicturePath`, when
// given, is deleted. A record is thus replaced only once the picture it names
// is complete, and a failure leaves the previous copy as it was. Both files
// are the user's alone (RecoveryCopy::filePermissions) from their creation.
// Returns the empty string on success, else a short reason for the user.
QString write_recovery_copy(const QList<Layer>& layers, const QByteArray& record, const QString& picturePath,
                            const QString& recordPath, const QString& previousPicturePath);
// The same for a picture of one plain layer, `image`.
QString write_recovery_copy(const QImage& image, const QByteArray& record, const QString& picturePath,
                            const QString& recordPath, const QString& previousPicturePath);
