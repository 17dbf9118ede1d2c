#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

// The bytes of a random-access device, read through one window of at most
// windowSize bytes: walking a file of any size needs no more memory than that.
class ByteWindow
{
public:
    explicit ByteWindow(QIODevice* device) : device(device), fileSize(device->size()) {}

    qint64 size() const { return fileSize; }

    // The byte at `pos`, or -1 outside the file or when it cannot be read.
    int at(qint64 pos)
    {
        if (pos < start || pos >= start + window.size()) {
            if (pos < 0 || pos >= fileSize || !load(pos))
                return -1;
        }
        return uchar(window.at(pos - start));
    }

    // The first position at or after `from` and before `until` (at most the
    // file's size) that holds `value`; -1 when there is none.
    qint64 find(uchar value, qint64 from, qint64 until)
    {
        until = std::min(until, fileSize);
        while (from < until) {
            if (at(from) < 0)
                return -1;
            const qint64 offset = from - start;
            const qint64 length = std::min<qint64>(window.size() - offset, until - from);
            const char* base = window.constData() + offset;
            if (const void* found = std::memchr(base, value, size_t(length)))
                return from + (static_cast<const char*>(found) - base);
            from += length;
        }
        return -1;
    }

private:
    static constexpr qint64 windowSize = 64 * 1024;

    bool load(qint64 pos)
    {
        window.clear();
        start = pos;
        if (!device->seek(pos))
            return false;
        window = device->read(std::min(windowSize, fileSize - pos));
        return !window.isEmpty();
    }

    QIODevice* device;
    qint64 fileSize;
    qint64 start = 0;
    QByteArray window;
};

inline int le16_at(ByteWindow& bytes, qint64 pos)
{
    return bytes.at(pos) | (bytes.at(pos + 1) << 8);
}

inline quint32 le32_at(ByteWindow& bytes, qint64 pos)
{
    return quint32(le16_at(bytes, pos)) | (quint32(le16_at(bytes, pos + 2)) << 16);
}

inline int be16_at(ByteWindow& bytes, qint64 pos)
{
    return (bytes.at(pos) << 8) | bytes.at(pos + 1);
}
