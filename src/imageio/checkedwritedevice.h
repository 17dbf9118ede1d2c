#pragma once

#include <QFileDevice>
#include <QIODevice>
#include <QString>

// Another device seen through a watch on every write and seek: the first one
// that does not do all it was asked is remembered. Qt's image writers pass
// over some failed writes of the device they write to (TIFF's last strip,
// JPEG's last buffer, a short write of BMP rows) and report success; writing
// through this device lets the caller see the failure all the same.
class CheckedWriteDevice : public QIODevice
{
public:
    // `target`, open for writing, must outlive this device; its position is
    // where this device's position 0 is.
    explicit CheckedWriteDevice(QIODevice* target);

    // Opens unbuffered, so that each write reaches the target at once.
    bool open(OpenMode mode) override;
    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // Whether a write or a seek fell short since open(), and what the target
    // said then (empty when it said nothing; also this device's errorString(),
    // for a watch over this one).
    bool hasFailed() const { return failed; }
    QString failure() const { return failureText; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // A file flushes its buffer inside other calls (seek(), size()), which
    // then hide a failure but for the file's error state, and the file's
    // next write clears that: it is looked at after every call.
    void checkTarget();
    void fail();

    QIODevice* target;
    QFileDevice* file;
    qint64 origin = 0;
    bool failed = false;
    QString failureText;
};
