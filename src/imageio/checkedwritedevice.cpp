#include "checkedwritedevice.h"

#include <QBuffer>

CheckedWriteDevice::CheckedWriteDevice(QIODevice* target)
    : target(target)
{
}

bool CheckedWriteDevice::open(OpenMode mode)
{
    failed = false;
    failureText.clear();
    origin = target->isSequential() ? 0 : target->pos();
    return QIODevice::open(mode | Unbuffered);
}

bool CheckedWriteDevice::isSequential() const
{
    return target->isSequential();
}

qint64 CheckedWriteDevice::size() const
{
    return target->isSequential() ? target->size() : target->size() - origin;
}

bool CheckedWriteDevice::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    if (!target->seek(origin + pos)) {
        fail();
        return false;
    }
    return true;
}

qint64 CheckedWriteDevice::readData(char* data, qint64 maxSize)
{
    return target->read(data, maxSize);
}

qint64 CheckedWriteDevice::writeData(const char* data, qint64 maxSize)
{
    const qint64 written = target->write(data, maxSize);
    if (written != maxSize)
        fail();
    return written;
}

void CheckedWriteDevice::fail()
{
    if (failed)
        return;
    failed = true;
    failureText = target->errorString();
    // A device that was told no cause (a file whose write stopped short
    // without an error number) still has the text every device starts with.
    if (failureText == QBuffer().errorString())
        failureText.clear();
}
