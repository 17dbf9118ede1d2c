#include "checkedwritedevice.h"

#include <QBuffer>

CheckedWriteDevice::CheckedWriteDevice(QIODevice* target)
    : target(target)
    , file(qobject_cast<QFileDevice*>(target))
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
    const qint64 size = target->isSequential() ? target->size() : target->size() - origin;
    const_cast<CheckedWriteDevice*>(this)->checkTarget();
    return size;
}

bool CheckedWriteDevice::seek(qint64 pos)
{
    if (!QIODevice::seek(pos))
        return false;
    if (!target->seek(origin + pos)) {
        fail();
        return false;
    }
    checkTarget();
    return true;
}

qint64 CheckedWriteDevice::readData(char* data, qint64 maxSize)
{
    return target->read(data, maxSize);
}

qint64 CheckedWriteDevice::writeData(const char* data, qint64 maxSize)
{
    // The rest of a short write is tried again: a write that stopped short
    // on a full disk says why only then.
    qint64 written = 0;
    while (written < maxSize) {
        const qint64 more = target->write(data + written, maxSize - written);
        if (more <= 0)
            break;
        written += more;
    }
    if (written != maxSize)
        fail();
    checkTarget();
    return written > 0 || maxSize == 0 ? written : -1;
}

void CheckedWriteDevice::checkTarget()
{
    if (file && file->error() != QFileDevice::NoError)
        fail();
}

void CheckedWriteDevice::fail()
{
    if (failed)
        return;
    failed = true;
    // A file whose write stopped short names the cause (a full disk, say)
    // only when it is tried again.
    if (file)
        file->flush();
    failureText = target->errorString();
    // A device that was told no cause (a file whose write stopped short
    // without an error number) still has the text every device starts with.
    if (failureText == QBuffer().errorString())
        failureText.clear();
    else
        setErrorString(failureText);
}
