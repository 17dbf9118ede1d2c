/*
 * Checks load_image against Qt's own QImageReader: the same file goes through both, and pixels,
 * resolution, offset, texts and colour space must agree, under several limits on the number of
 * threads. Two further tests look at how it works: whether a second open takes back the memory of
 * the first, and whether opens on all threads at once still finish. These two depend on state
 * shared by the whole process, the MemoryPool instance and the global QThreadPool, so nothing else
 * should be loading pictures while they run.
 */
#include "filtertestutil.h"
#include "loadimage.h"
#include "memorypool.h"
#include "pictures.h"
#include "testutil.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <zlib.h>

namespace {

// What Qt's reader gives for the file, orientation applied, premultiplied.
QImage read_by_qt(const QString& path)
{
    QImageReader reader(path);
    // A reader ignores the orientation by default, and the row with Exif data would then expect an
    // unturned picture.
    reader.setAutoTransform(true);
    // A failed read gives a null picture, which stays null through the conversion.
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage with_metadata(QImage image)
{
    // The two resolutions differ so that a loader that swapped them would be caught.
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(7874);
    image.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
    return image;
}

QByteArray written(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // With -1 the format's own default quality is used.
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("the test picture cannot be written");
    return bytes;
}

// Most significant byte first: 45455 is 0xb18f, so in 4 bytes it becomes 00 00 b1 8f. `bytes` may
// be 4 at most, since a shift by 32 or more is undefined; with fewer, the high bytes are dropped.
QByteArray big_endian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
    return out;
}

// `png` with a chunk added after its header chunk, or before its end chunk.
QByteArray with_png_chunk(QByteArray png, const QByteArray& type, const QByteArray& data, bool afterPicture)
{
    // The CRC covers the type and the data but not the length, so these two are joined first.
    const QByteArray body = type + data;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    const QByteArray chunk = big_endian(quint32(data.size()), 4) + body + big_endian(crc, 4);
    // The end chunk is 12 bytes long. At the front, the 8-byte signature and the header chunk of 4
    // + 4 + 13 + 4 = 25 bytes come first, so the new chunk goes in at byte 33.
    return png.insert(afterPicture ? png.size() - 12 : 8 + 25, chunk);
}

// `jpeg` with a marker segment added after its start of image.
QByteArray with_jpeg_segment(QByteArray jpeg, int marker, const QByteArray& data)
{
    // The start of image takes 2 bytes. A segment's length counts its own 2 bytes but not the
    // marker: 30 bytes of data give 32. The field has 16 bits, so the data may be 65533 bytes at
    // most.
    return jpeg.insert(2, QByteArray("\xff") + char(marker) + big_endian(quint32(data.size() + 2), 2) + data);
}

} // namespace

// Opening a picture: the pixels and metadata of Qt's reader, decoded into
// the memory pool's recycled picture buffers.
class TestDecode : public QObject
{
    Q_OBJECT

private slots:
    void pixelsAreTheReadersOwn_data();
    void pixelsAreTheReadersOwn();
    void opensIntoRecycledBuffers_data();
    void opensIntoRecycledBuffers();
    void opensOnEveryThreadOfTheBusyPool();
};

void TestDecode::pixelsAreTheReadersOwn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("format");
    const QImage photo = with_metadata(pictures::photo(517, 389));
    const QImage opaque = photo.convertToFormat(QImage::Format_RGB32);
    QTest::newRow("RGBA PNG of an opaque picture") << written(photo, "png") << QByteArray("png");
    QTest::newRow("RGB PNG") << written(opaque, "png") << QByteArray("png");
    // PNG stores colours that are not premultiplied, so this row compares the rounding of the
    // loader's multiplication with that of Qt's.
    QTest::newRow("RGBA PNG, every alpha")
        << written(with_metadata(filtertest::noiseImage(641, 480, 6, true)).convertToFormat(QImage::Format_ARGB32),
                   "png")
        << QByteArray("png");
    // Rows in several bands, converted on several threads.
    QTest::newRow("RGB PNG, tall")
        << written(pictures::photo(1024, 2100).convertToFormat(QImage::Format_RGB32), "png") << QByteArray("png");
    QTest::newRow("RGBA PNG, tall")
        << written(filtertest::noiseImage(1000, 1500, 7, true).convertToFormat(QImage::Format_ARGB32), "png")
        << QByteArray("png");
    QImage described = opaque;
    described.setColorSpace(QColorSpace::SRgb);
    described.setOffset(QPoint(12, -7));
    // Has letters outside Latin-1, which a tEXt chunk cannot hold.
    described.setText(QStringLiteral("Title"), QStringLiteral("\u0141\u00f3d\u017a \u4e2d"));
    described.setText(QStringLiteral("Long"), QString(50, QLatin1Char('x')));
    // A zero byte parts the keyword from its text, so the length of 17 is given; without it the
    // data would end after the keyword. A loader that stopped at the last row of pixels would miss
    // this text.
    QTest::newRow("PNG, ICC profile, offset, texts before and after the picture")
        << with_png_chunk(written(described, "png"), "tEXt", QByteArray("After\0the picture", 17), true)
        << QByteArray("png");
    // Colour chunks must come before the picture data, hence the place right after the header.
    QTest::newRow("PNG, sRGB chunk") << with_png_chunk(written(opaque, "png"), "sRGB", QByteArray(1, '\0'), false)
                                     << QByteArray("png");
    // PNG stores gamma multiplied by 100000, so this is 0.45455, or 1 / 2.2.
    QTest::newRow("PNG, gamma chunk") << with_png_chunk(written(opaque, "png"), "gAMA", big_endian(45455, 4), false)
                                      << QByteArray("png");
    QTest::newRow("grey PNG") << written(photo.convertToFormat(QImage::Format_Grayscale8), "png")
                              << QByteArray("png");
    QTest::newRow("16-bit PNG") << written(photo.convertToFormat(QImage::Format_RGBA64), "png") << QByteArray("png");

    QTest::newRow("JPEG") << written(photo, "jpeg", 90) << QByteArray("jpeg");
    QTest::newRow("JPEG, tall") << written(pictures::photo(1024, 2100), "jpeg", 90) << QByteArray("jpeg");
    QTest::newRow("grey JPEG") << written(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90)
                               << QByteArray("jpeg");
    QImage commented = photo;
    commented.setColorSpace(QColorSpace::SRgb);
    commented.setText(QStringLiteral("Description"), QStringLiteral("two words"));
    // The segment is added to comments that the writer stores itself. Whatever keys and texts Qt's
    // reader makes of the colon, the loader must arrive at the same.
    QTest::newRow("JPEG, ICC profile, comments") << with_jpeg_segment(written(commented, "jpeg", 90), 0xfe,
                                                                      "a remark: with a colon")
                                                 << QByteArray("jpeg");
    // Exif data of one entry: orientation 6, a quarter turn clockwise.
    const QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 30);
    // The turn makes a 517 x 389 picture 389 x 517, so the size goes wrong as well if the
    // orientation is missed.
    QTest::newRow("JPEG, Exif orientation") << with_jpeg_segment(written(photo, "jpeg", 90), 0xe1, exif)
                                            << QByteArray("jpeg");
}

void TestDecode::pixelsAreTheReadersOwn()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format));
    {
        // The inner block closes the file, which writes out what is still buffered, before either
        // reader opens it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(file), file.size());
    }
    const QImage expected = read_by_qt(path);
    // A null picture here means that the row's file is bad, not that load_image failed.
    QVERIFY(!expected.isNull());
    for (int threads : {1, 3, 16}) {
        // Has a name so that it lasts until the end of this pass; an unnamed object would be gone
        // before the load. The result must not depend on how the rows are shared out.
        const filtertest::ThreadCap cap(threads);
        QImage opened;
        QString reason;
        QVERIFY2(load_image(path, &opened, &reason), qPrintable(reason));
        QCOMPARE(opened.format(), QImage::Format_ARGB32_Premultiplied);
        COMPARE_IMAGES(opened, expected);
        QCOMPARE(opened.dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(opened.dotsPerMeterY(), expected.dotsPerMeterY());
        QCOMPARE(opened.offset(), expected.offset());
        // Without a key, text() joins all keys with their texts, so one comparison covers them
        // all.
        QCOMPARE(opened.text(), expected.text());
        QCOMPARE(opened.colorSpace(), expected.colorSpace());
    }
}

void TestDecode::opensIntoRecycledBuffers_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << QByteArray("png");
    QTest::newRow("JPEG") << QByteArray("jpeg");
}

// The first open maps a picture buffer in the pool; opened again once that
// picture is gone, it takes the same memory back.
void TestDecode::opensIntoRecycledBuffers()
{
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.") + QString::fromLatin1(format));
    QVERIFY(pictures::photo(1200, 900).save(path, format.constData()));
    MemoryPool& pool = MemoryPool::instance();
    // Empties the pool first, as a buffer left by an earlier test could serve the first open and
    // the mapped total would not grow.
    pool.release();
    const qint64 before = pool.mappedBytes();
    QString reason;
    // Kept only to compare addresses; the picture it points into is gone by then, so it must not
    // be read through.
    const uchar* first = nullptr;
    {
        QImage opened;
        QVERIFY2(load_image(path, &opened, &reason), qPrintable(reason));
        first = opened.constBits();
        // At least, not exactly: the pool may map more than the pixels take up.
        QVERIFY(pool.mappedBytes() >= before + opened.sizeInBytes());
    }
    // Read after the first picture is gone. Were its memory unmapped at that point, the second
    // open would have to map it again and the total would rise.
    const qint64 mapped = pool.mappedBytes();
    QImage again;
    QVERIFY2(load_image(path, &again, &reason), qPrintable(reason));
    QCOMPARE(pool.mappedBytes(), mapped);
    QCOMPARE(again.constBits(), first);
}

// Pictures opened at once on every thread of the pool: each decoder hands
// its bands over to a pool with no thread free, and must convert them itself
// rather than wait for them.
void TestDecode::opensOnEveryThreadOfTheBusyPool()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tall.png"));
    QVERIFY(pictures::photo(1024, 2100).convertToFormat(QImage::Format_RGB32).save(path, "png"));
    const QImage expected = read_by_qt(path);
    QThreadPool* pool = QThreadPool::globalInstance();
    // Sized once, before any task starts: the tasks hold references to the elements, which a
    // resize would leave dangling. Each task writes to its own element, so no lock is needed.
    std::vector<QImage> opened(static_cast<size_t>(pool->maxThreadCount()));
    for (QImage& image : opened)
        pool->start([&path, &image] {
            // The result is not checked on the worker thread. A failed load leaves the picture
            // null, and the comparison at the end then fails.
            QString reason;
            load_image(path, &image, &reason);
        });
    // Tasks waiting for each other would never finish; the limit of 60 seconds turns that into a
    // failure. It must also come before the pictures are read, as the tasks write to them until
    // they are done.
    QVERIFY(pool->waitForDone(60000));
    for (const QImage& image : opened)
        COMPARE_IMAGES(image, expected);
}

QTEST_MAIN(TestDecode)
#include "tst_imageio_decode.moc"
