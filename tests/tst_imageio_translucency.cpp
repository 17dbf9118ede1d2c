#include "imageformats.h"
#include "loadimage.h"
#include "saveimage.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Translucent pictures saved in every format that keeps transparency read
// back with their own colours: a writer handed premultiplied pixels as if
// they were colour writes a half-transparent picture darker.
class TestTranslucency : public QObject
{
    Q_OBJECT

private slots:
    void coloursReadBack_data();
    void coloursReadBack();
};

namespace {

// Straight (not premultiplied) colours over the whole range, in rows of
// alpha 128, 64 and 200, with one row of fully transparent pixels; square
// and small, as every icon format keeps it.
QImage straight_picture()
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const int band = y / 16;
        const int alpha = band == 0 ? 128 : band == 1 ? 64 : band == 2 ? 200 : (y == 50 ? 0 : 128);
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 4 + 3, 255 - x * 4, (x * 37 + y * 11) % 256, alpha));
    }
    return picture;
}

} // namespace

void TestTranslucency::coloursReadBack_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("partialAlpha"); // the format keeps alpha between 0 and 255
    QTest::newRow("png") << "png" << -1 << true;
    QTest::newRow("tiff") << "tif" << -1 << true;
    QTest::newRow("ico") << "ico" << -1 << true;
    QTest::newRow("cur") << "cur" << -1 << true;
    QTest::newRow("icns") << "icns" << -1 << true;
    QTest::newRow("webp, lossless") << "webp" << 100 << true;
    // Pixels are transparent or opaque: a translucent one keeps its colour.
    QTest::newRow("xpm") << "xpm" << -1 << false;
}

void TestTranslucency::coloursReadBack()
{
    QFETCH(QString, suffix);
    QFETCH(int, quality);
    QFETCH(bool, partialAlpha);
    if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
        QSKIP("no writer for this format here");
    QTemporaryDir folder;
    const QString path = folder.filePath("translucent." + suffix);
    QVERIFY(ImageFormats::keepsTransparency(path));
    const QImage expected = straight_picture();
    QString reason;
    QVERIFY2(save_image(expected.convertToFormat(QImage::Format_ARGB32_Premultiplied), path, &reason, quality),
             qPrintable(reason));
    QImage back;
    QVERIFY2(load_image(path, &back, &reason), qPrintable(reason));
    QCOMPARE(back.size(), expected.size());
    back = back.convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = back.pixel(x, y);
            const QString where = QString("(%1, %2): 0x%3, expected 0x%4")
                                      .arg(x)
                                      .arg(y)
                                      .arg(got, 8, 16, QChar('0'))
                                      .arg(want, 8, 16, QChar('0'));
            if (qAlpha(want) == 0) {
                QVERIFY2(qAlpha(got) == 0, qPrintable(where));
                continue;
            }
            QVERIFY2(partialAlpha ? qAbs(qAlpha(got) - qAlpha(want)) <= 1 : qAlpha(got) == 255, qPrintable(where));
            // A premultiplied channel is rounded to a 255th of alpha: its
            // colour comes back within half of 255 / alpha, and half a level.
            const double bound = 0.5 * 255.0 / qAlpha(want) + 0.5;
            const bool near = std::abs(qRed(got) - qRed(want)) <= bound
                && std::abs(qGreen(got) - qGreen(want)) <= bound && std::abs(qBlue(got) - qBlue(want)) <= bound;
            QVERIFY2(near, qPrintable(where));
        }
}

QTEST_MAIN(TestTranslucency)
#include "tst_imageio_translucency.moc"
