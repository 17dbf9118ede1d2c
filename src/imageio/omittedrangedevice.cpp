/*
 * Maps read positions in the view onto the source. Positions below omitStart pass straight through
 * and later ones are shifted by the length of the range, so a read that crosses the gap becomes
 * two reads of the source.
 */
#include "omittedrangedevice.h"

#include <algorithm>

OmittedRangeDevice::OmittedRangeDevice(QIODevice* source, qint64 omitStart, qint64 omitEnd)
    : source(source)
    , omitStart(omitStart)
    , omitEnd(omitEnd)
{
}

bool OmittedRangeDevice::open(OpenMode mode)
{
    // Unbuffered, so that pos() in readData() is where the read begins.
    if (mode & (WriteOnly | Append | Truncate))
        return false;
    return QIODevice::open(mode | Unbuffered);
}

qint64 OmittedRangeDevice::size() const
{
    return source->size() - (omitEnd - omitStart);
}

qint64 OmittedRangeDevice::readData(char* data, qint64 maxSize)
{
    const qint64 omitted = omitEnd - omitStart;
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 at = pos() + done;
        // The bytes before the range, then those after it.
        const qint64 from = at < omitStart ? at : at + omitted;
        // With [10, 20) omitted from 100 bytes, a read of 8 at position 6 takes source bytes 6 to
        // 9, then 20 to 23.
        const qint64 until = at < omitStart ? omitStart : source->size();
        const qint64 length = std::min(maxSize - done, until - from);
        if (length <= 0 || !source->seek(from))
            break;
        const qint64 got = source->read(data + done, length);
        if (got <= 0)
            break;
        done += got;
    }
    // A short read still counts as success; -1 is kept for getting nothing before the end.
    return done > 0 || pos() >= size() ? done : -1;
}

qint64 OmittedRangeDevice::writeData(const char*, qint64)
{
    return -1;
}
