#include "jpegquality.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

// A picture with detail, in colour or grey.
QImage detailed_picture(QImage::Format format)
{
    QImage image(48, 32, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xff000000 | (random.generate() & 0x00ffffff));
    return image.convertToFormat(format);
}

QByteArray jpeg_bytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

int quality_of(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return jpeg_quality(&buffer);
}

// The luminance example table of the JPEG standard, row by row.
const int luminance[64] = {
    16, 11, 10, 16, 24, 40, 51, 61,     12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,     14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,   24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// The file order of the coefficients: the zigzag walk over the 8 x 8 block,
// along the anti-diagonals, alternately up and down.
QList<int> zigzag()
{
    QList<int> order;
    for (int sum = 0; sum < 15; ++sum) {
        QList<int> diagonal;
        for (int row = 0; row < 8; ++row)
            if (sum - row >= 0 && sum - row < 8)
                diagonal << row * 8 + (sum - row);
        if (sum % 2 == 0)
            std::reverse(diagonal.begin(), diagonal.end());
        order << diagonal;
    }
    return order;
}

// A file of a start marker, one table segment holding `table` (in row
// order) with 8- or 16-bit entries, and an end marker.
QByteArray file_with_table(const QList<int>& table, bool wide)
{
    QByteArray segment;
    segment += char(wide ? 0x10 : 0x00);
    for (int index : zigzag()) {
        if (wide)
            segment += char(table[index] >> 8);
        segment += char(table[index] & 0xff);
    }
    const int length = int(segment.size()) + 2;
    QByteArray file("\xff\xd8\xff\xdb", 4);
    file += char(length >> 8);
    file += char(length & 0xff);
    return file + segment + QByteArray("\xff\xd9", 2);
}

} // namespace

// The quality read off a JPEG file's quantisation tables.
class TestJpegQuality : public QObject
{
    Q_OBJECT

private slots:
    void writtenQualityIsRead_data();
    void writtenQualityIsRead();
    void handMadeTables_data();
    void handMadeTables();
    void noTablesNoQuality_data();
    void noTablesNoQuality();
};

void TestJpegQuality::writtenQualityIsRead_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("grey");
    for (int quality : {1, 7, 10, 25, 49, 50, 51, 75, 90, 95, 98, 99, 100})
        for (bool grey : {false, true})
            QTest::addRow("%d, %s", quality, grey ? "grey" : "colour") << quality << grey;
}

// The toolkit's writer, at each setting, in colour (two tables) and in grey
// (the luminance table alone).
void TestJpegQuality::writtenQualityIsRead()
{
    QFETCH(int, quality);
    QFETCH(bool, grey);
    const QImage picture = detailed_picture(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    QCOMPARE(quality_of(jpeg_bytes(picture, quality)), quality);
}

void TestJpegQuality::handMadeTables_data()
{
    QTest::addColumn<QList<int>>("table");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("quality");

    // The writer's rule at 60: scale 80 %, rounded.
    QList<int> at60;
    for (int value : luminance)
        at60 << (value * 80 + 50) / 100;
    QTest::newRow("8-bit entries at 60") << at60 << false << 60;
    QTest::newRow("16-bit entries at 60") << at60 << true << 60;
    // At 10 the scale is 500 %; 16-bit entries keep what 8 bits would clip.
    QList<int> at10;
    for (int value : luminance)
        at10 << (value * 500 + 50) / 100;
    QTest::newRow("16-bit entries at 10, beyond 255") << at10 << true << 10;
    // A table of its own, near the writer's 75 (scale 50 %) but off by one
    // here and there, is nearest to 75.
    QList<int> near75;
    for (int i = 0; i < 64; ++i)
        near75 << std::max(1, (luminance[i] * 50 + 50) / 100 + (i % 5 == 0 ? 1 : 0));
    QTest::newRow("a table of its own, near 75") << near75 << false << 75;
}

void TestJpegQuality::handMadeTables()
{
    QFETCH(QList<int>, table);
    QFETCH(bool, wide);
    QFETCH(int, quality);
    QCOMPARE(quality_of(file_with_table(table, wide)), quality);
}

void TestJpegQuality::noTablesNoQuality_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QBuffer png;
    QImage(4, 4, QImage::Format_RGB32).save(&png, "PNG");
    QTest::newRow("a PNG") << png.data();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a start marker alone") << QByteArray("\xff\xd8", 2);
    QTest::newRow("cut off inside the table") << jpeg_bytes(detailed_picture(QImage::Format_RGB32), 80).left(30);
}

void TestJpegQuality::noTablesNoQuality()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(quality_of(bytes), -1);
}

QTEST_MAIN(TestJpegQuality)
#include "tst_imageio_jpegquality.moc"
