#include "filtertestutil.h"
#include "loadimage.h"
#include "memorypool.h"
#include "pictures.h"
#include "testutil.h"

#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What Qt's reader gives for the file, orientation applied, premultiplied.
QImage read_by_qt(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage with_metadata(QImage image)
{
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(7874);
    image.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
    return image;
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
};

void TestDecode::pixelsAreTheReadersOwn_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("quality");
    const QImage photo = with_metadata(pictures::photo(517, 389));
    QTest::newRow("RGB PNG") << photo << QByteArray("png") << -1;
    QTest::newRow("RGBA PNG, every alpha")
        << with_metadata(filtertest::noiseImage(641, 480, 6, true)).convertToFormat(QImage::Format_ARGB32)
        << QByteArray("png") << -1;
    QTest::newRow("grey PNG") << photo.convertToFormat(QImage::Format_Grayscale8) << QByteArray("png") << -1;
    QTest::newRow("16-bit PNG") << photo.convertToFormat(QImage::Format_RGBA64) << QByteArray("png") << -1;
    QTest::newRow("JPEG") << photo << QByteArray("jpeg") << 90;
    QTest::newRow("grey JPEG") << photo.convertToFormat(QImage::Format_Grayscale8) << QByteArray("jpeg") << 90;
}

void TestDecode::pixelsAreTheReadersOwn()
{
    QFETCH(QImage, image);
    QFETCH(QByteArray, format);
    QFETCH(int, quality);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format));
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    QVERIFY(writer.write(image));

    QImage opened;
    QString reason;
    QVERIFY2(load_image(path, &opened, &reason), qPrintable(reason));
    QCOMPARE(opened.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage expected = read_by_qt(path);
    COMPARE_IMAGES(opened, expected);
    QCOMPARE(opened.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(opened.dotsPerMeterY(), expected.dotsPerMeterY());
    QCOMPARE(opened.text(), expected.text());
    QCOMPARE(opened.colorSpace(), expected.colorSpace());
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
    pool.release();
    const qint64 before = pool.mappedBytes();
    QString reason;
    const uchar* first = nullptr;
    {
        QImage opened;
        QVERIFY2(load_image(path, &opened, &reason), qPrintable(reason));
        first = opened.constBits();
        QVERIFY(pool.mappedBytes() >= before + opened.sizeInBytes());
    }
    const qint64 mapped = pool.mappedBytes();
    QImage again;
    QVERIFY2(load_image(path, &again, &reason), qPrintable(reason));
    QCOMPARE(pool.mappedBytes(), mapped);
    QCOMPARE(again.constBits(), first);
}

QTEST_MAIN(TestDecode)
#include "tst_imageio_decode.moc"
