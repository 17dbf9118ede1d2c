#pragma once

#include <QIODevice>

// A read-only view of another device with one range of its bytes left out,
// as if they had never been there: how a reader is given a file without one
// of its parts, without a copy of the file.
class OmittedRangeDevice : public QIODevice
{
public:
    // `source`, open for reading and random access, must outlive this
    // device; [omitStart, omitEnd) lies within it.
    OmittedRangeDevice(QIODevice* source, qint64 omitStart, qint64 omitEnd);

    bool open(OpenMode mode) override;
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QIODevice* source;
    qint64 omitStart;
    qint64 omitEnd;
};
