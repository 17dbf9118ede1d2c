#include "pictures.h"
#include "saveimage.h"
#include "smalldisk.h"
#include "testutil.h"
#include "writeimage.h"
#include "writepng.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Holds at most `capacity` bytes: a write reaching past that stores what
// fits and stops short, as a write to a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 capacity) : capacity(capacity) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes.size(); }
    QByteArray data() const { return bytes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qBound(qint64(0), bytes.size() - pos(), maxSize);
        std::memcpy(data, bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char* data, qint64 maxSize) override
    {
        const qint64 count = qBound(qint64(0), capacity - pos(), maxSize);
        if (pos() + count > bytes.size())
            bytes.resize(pos() + count);
        std::memcpy(bytes.data() + pos(), data, size_t(count));
        if (count < maxSize)
            setErrorString(QStringLiteral("No space left on device"));
        return count > 0 || maxSize == 0 ? count : -1;
    }

private:
    qint64 capacity;
    QByteArray bytes;
};

// A photo with a gradient of alpha: every format has pixels to store, and
// compressing ones get no long runs. Square for ICNS, which holds no other.
QImage picture(const QByteArray& format)
{
    return format == "icns" ? pictures::photo(128, 128) : pictures::photo(200, 150);
}

// `image` as the program's encoder of the format puts it onto a device that
// takes everything (its own for a PNG of a picture, else Qt's writer); empty
// when the format cannot write it at all.
QByteArray plainly_written(const QImage& image, const QByteArray& format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (format == "png" && image.format() == QImage::Format_ARGB32_Premultiplied)
        return write_png(image, &buffer, png_compression_level(-1), ProgressCallback()) == PngWrite::Written
            ? buffer.data()
            : QByteArray();
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? buffer.data() : QByteArray();
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// A write that does not reach the device whole fails, in every format that
// can be written, however Qt's encoder of the format takes it; on a real full
// disk the old file is kept.
class TestWriteFailures : public QObject
{
    Q_OBJECT

private slots:
    void failedWriteReported_data();
    void failedWriteReported();
    void wholeWriteUnchanged_data();
    void wholeWriteUnchanged();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void iconKeepsThePictureSizeOrRefuses_data();
    void iconKeepsThePictureSizeOrRefuses();
};

void TestWriteFailures::failedWriteReported_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<qint64>("capacity");
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        const qint64 size = plainly_written(picture(format), format).size();
        if (size == 0)
            continue;
        QTest::addRow("%s, disk full at once", format.constData()) << format << qint64(0);
        QTest::addRow("%s, disk full half way", format.constData()) << format << size / 2;
        QTest::addRow("%s, last byte missing", format.constData()) << format << size - 1;
    }
}

void TestWriteFailures::failedWriteReported()
{
    QFETCH(QByteArray, format);
    QFETCH(qint64, capacity);
#if defined(__SANITIZE_ADDRESS__)
    if ((format == "pgm" || format == "ppm") && capacity > 0)
        QSKIP("Qt's PGM and PPM writers leak their row buffer when a row's write fails, which LeakSanitizer reports");
#endif
    FullDevice device(capacity);
    QVERIFY(device.open(QIODevice::ReadWrite));
    QString reason;
    QVERIFY2(!write_image(picture(format), &device, format, -1, &reason), "reported as written");
    QVERIFY2(reason.contains("No space left on device"), qPrintable(reason));
}

void TestWriteFailures::wholeWriteUnchanged_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        if (!plainly_written(picture(format), format).isEmpty())
            QTest::newRow(format.constData()) << format;
}

// The watch on the device changes nothing of what is written.
void TestWriteFailures::wholeWriteUnchanged()
{
    QFETCH(QByteArray, format);
    FullDevice device(qint64(1) << 30);
    QVERIFY(device.open(QIODevice::ReadWrite));
    QString reason;
    QVERIFY2(write_image(picture(format), &device, format, -1, &reason), qPrintable(reason));
    QCOMPARE(device.data(), plainly_written(picture(format), format));
}

void TestWriteFailures::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<qint64>("shortBy"); // how much more the new file needs than the disk has
    QTest::newRow("TIFF, its last strip") << "tiff" << qint64(8 * 1024);
    QTest::newRow("TIFF, half of it") << "tiff" << qint64(80 * 1024);
    QTest::newRow("PNG") << "png" << qint64(8 * 1024);
    QTest::newRow("JPEG") << "jpg" << qint64(8 * 1024);
    QTest::newRow("BMP") << "bmp" << qint64(8 * 1024);
}

void TestWriteFailures::fullDiskKeepsOldFile()
{
    QFETCH(QString, suffix);
    QFETCH(qint64, shortBy);
    SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        QSKIP("a small file system cannot be mounted here (that needs root, outside a locked-down container)");

    const QString path = disk.filePath("picture." + suffix);
    QString reason;
    QVERIFY2(save_image(pictures::photo(16, 16), path, &reason), qPrintable(reason));
    const QByteArray oldBytes = file_bytes(path);
    const QImage image = pictures::photo(300, 200);
    const qint64 needed = plainly_written(image, suffix.toLatin1()).size();
    QVERIFY(needed > shortBy);
    QVERIFY(disk.fillUntil(needed - shortBy));

    QVERIFY2(!save_image(image, path, &reason), "reported as saved");
    QVERIFY2(reason.contains("No space left on device"), qPrintable(reason));
    QCOMPARE(file_bytes(path), oldBytes);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"filler", "picture." + suffix}));
}

void TestWriteFailures::iconKeepsThePictureSizeOrRefuses_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ico 256 x 100") << "ico" << QSize(256, 100) << true;
    QTest::newRow("ico 257 x 100") << "ico" << QSize(257, 100) << false;
    QTest::newRow("ico of a photo") << "ico" << QSize(4000, 3000) << false;
    QTest::newRow("cur 48 x 48") << "cur" << QSize(48, 48) << true;
    QTest::newRow("cur 300 x 300") << "cur" << QSize(300, 300) << false;
    QTest::newRow("icns 64 x 64") << "icns" << QSize(64, 64) << true;
    QTest::newRow("icns 100 x 100") << "icns" << QSize(100, 100) << false;
    QTest::newRow("icns 64 x 48") << "icns" << QSize(64, 48) << false;
}

// An icon file holds the picture at its own size, or nothing is written and
// the reason names both sizes: the old file stays as it was.
void TestWriteFailures::iconKeepsThePictureSizeOrRefuses()
{
    QFETCH(QString, suffix);
    QFETCH(QSize, size);
    QFETCH(bool, kept);
    if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
        QSKIP("no writer for this format here");
    QTemporaryDir folder;
    const QString path = folder.filePath("icon." + suffix);
    QImage old(16, 16, QImage::Format_ARGB32_Premultiplied);
    old.fill(0xff102030);
    QVERIFY(old.save(path));
    const QByteArray before = file_bytes(path);

    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff3366cc);
    QString reason;
    QCOMPARE(save_image(picture, path, &reason), kept);
    if (kept) {
        QCOMPARE(QImage(path).size(), size);
        return;
    }
    QVERIFY2(reason.contains(QString("%1 x %2").arg(size.width()).arg(size.height())), qPrintable(reason));
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList("icon." + suffix));
}

QTEST_GUILESS_MAIN(TestWriteFailures)
#include "tst_imageio_writefailures.moc"
