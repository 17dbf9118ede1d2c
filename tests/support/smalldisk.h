#pragma once

// A small file system of its own (tmpfs) on a temporary folder, for tests of
// what a write does when the disk fills up. Mounting needs root, and not
// every container allows it: isMounted() says whether it worked.

#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/mount.h>

class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        mounted = folder.isValid()
            && ::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted; }
    QString path() const { return folder.path(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }
    qint64 bytesFree() const { return QStorageInfo(folder.path()).bytesAvailable(); }

    // Fills the disk with a file of its own until at most `left` bytes are
    // free (the file system counts in pages); false when that fails.
    bool fillUntil(qint64 left)
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::Append))
            return false;
        const qint64 fill = bytesFree() - left;
        if (fill > 0 && filler.write(QByteArray(fill, '\x5a')) != fill)
            return false;
        filler.close();
        return bytesFree() <= left;
    }

private:
    QTemporaryDir folder;
    bool mounted = false;
};
