#include "writeimage.h"

#include "checkedwritedevice.h"

#include <QCoreApplication>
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
    if (writer.write(image) && !checked.hasFailed())
        return true;
    // The device's cause says more than the encoder's message.
    QString cause = checked.failure();
    if (cause.isEmpty() && checked.hasFailed())
        cause = QCoreApplication::translate("write_image", "not all of it could be written; the disk may be full");
    if (cause.isEmpty())
        cause = writer.errorString();
    *reason = QCoreApplication::translate("write_image", "the image cannot be written (%1)").arg(cause);
    return false;
}
