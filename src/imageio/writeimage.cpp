#include "writeimage.h"

#include "checkedwritedevice.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QImageWriter>

bool write_image(const QImage& image, QIODevice* device, const QByteArray& format, int quality, QString* reason)
{
    CheckedWriteDevice checked(device);
    if (!checked.open(QIODevice::WriteOnly)) {
        *reason = QCoreApplication::translate("write_image", "the file cannot be written");
        return false;
    }
    QImageWriter writer(&checked, format);
    writer.setQuality(quality);
    const bool encoded = writer.write(image);
    auto* file = qobject_cast<QFileDevice*>(device);
    if (encoded && !checked.hasFailed() && (!file || file->error() == QFileDevice::NoError))
        return true;
    // A file whose write stopped short names the cause (a full disk, say)
    // only when it is tried again; that says more than the encoder's message.
    if (file)
        file->flush();
    QString cause = file && file->error() != QFileDevice::NoError ? file->errorString() : checked.failure();
    if (cause.isEmpty() && checked.hasFailed())
        cause = QCoreApplication::translate("write_image", "not all of it could be written; the disk may be full");
    if (cause.isEmpty())
        cause = writer.errorString();
    *reason = QCoreApplication::translate("write_image", "the image cannot be written (%1)").arg(cause);
    return false;
}
