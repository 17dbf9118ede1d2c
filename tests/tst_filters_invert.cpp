#include "canvas.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "invertfilter.h"
#include "selectrect.h"
#include "testutil.h"

#include <QtTest>

using namespace filtertest;

namespace {

QImage inverted(const QImage& source)
{
    return applied(InvertFilter(nullptr), source);
}

} // namespace

class TestInvertFilter : public QObject
{
    Q_OBJECT

private slots:
    void opaquePixelsAreComplemented_data();
    void opaquePixelsAreComplemented();
    void translucentPixelsStayValid();
    void everyByteComesBackTwice();
    void invertingTwiceRestores();
    void twoCommandsGiveTheTranslucentPictureBack_data();
    void twoCommandsGiveTheTranslucentPictureBack();
};

void TestInvertFilter::opaquePixelsAreComplemented_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("black") << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(0, 0, 0);
    QTest::newRow("red") << qRgb(255, 0, 0) << qRgb(0, 255, 255);
    // Each channel has its own distance from 255, so swapped channels would show: 255 - 12 = 243,
    // 255 - 128 = 127, 255 - 201 = 54.
    QTest::newRow("mixed") << qRgb(12, 128, 201) << qRgb(243, 127, 54);
}

void TestInvertFilter::opaquePixelsAreComplemented()
{
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, expected);
    COMPARE_IMAGES(inverted(filled(3, 2, pixel)), filled(3, 2, expected));
}

// Every (alpha, colour byte) pair a premultiplied pixel can hold: the colour
// byte becomes alpha - byte, which never exceeds alpha.
void TestInvertFilter::translucentPixelsStayValid()
{
    // The row is the alpha and the column is c; the columns beyond alpha stay 0 and are not
    // compared.
    QImage source(256, 256, QImage::Format_ARGB32_Premultiplied);
    source.fill(0);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int c = 0; c <= alpha; ++c)
            reinterpret_cast<QRgb*>(source.scanLine(alpha))[c] = qRgba(c, alpha - c, c / 2, alpha);
    const QImage result = inverted(source);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int c = 0; c <= alpha; ++c) {
            const QRgb pixel = pixelAt(result, c, alpha);
            // With alpha 100 and c 30 the source holds (30, 70, 15) and must become (70, 30, 85).
            QCOMPARE(pixel, qRgba(alpha - c, c, alpha - c / 2, alpha));
        }
}

// Every (alpha, byte) pair, valid premultiplied or not, in each colour byte
// (the other two hold 0 and 255), in rows of 256 pixels and of 3 (the whole
// row and its end are worked apart): once, the byte becomes alpha - byte
// modulo 256 and nothing else changes; twice, every byte is as it was.
void TestInvertFilter::everyByteComesBackTwice()
{
    for (int width : {256, 3}) {
        for (int shift : {0, 8, 16}) {
            const auto pixel = [shift](int alpha, int c) {
                return quint32(alpha) << 24 | quint32(c) << shift | 0xffu << ((shift + 8) % 24);
            };
            const auto expected = [shift](int alpha, int c) {
                return quint32(alpha) << 24 | quint32((alpha - c) & 0xff) << shift
                    | quint32((alpha - 255) & 0xff) << ((shift + 8) % 24) | quint32(alpha) << ((shift + 16) % 24);
            };
            // Pair i at pixel i in row-major order; the last row's end repeats pair 0.
            QImage source(width, (65536 + width - 1) / width, QImage::Format_ARGB32_Premultiplied);
            source.fill(pixel(0, 0));
            auto* bits = reinterpret_cast<quint32*>(source.bits());
            for (int i = 0; i < 65536; ++i)
                bits[i] = pixel(i >> 8, i & 0xff);
            const QImage once = inverted(source);
            const auto* result = reinterpret_cast<const quint32*>(once.constBits());
            for (int i = 0; i < 65536; ++i)
                QVERIFY2(result[i] == expected(i >> 8, i & 0xff),
                         qPrintable(QString("rows of %1, shift %2, alpha %3, byte %4: 0x%5, expected 0x%6")
                                        .arg(width).arg(shift).arg(i >> 8).arg(i & 0xff)
                                        .arg(result[i], 8, 16, QChar('0'))
                                        .arg(expected(i >> 8, i & 0xff), 8, 16, QChar('0'))));
            COMPARE_IMAGES(inverted(once), source);
        }
    }
}

void TestInvertFilter::invertingTwiceRestores()
{
    const QImage source = noiseImage(67, 41, 5, true);
    const QImage once = inverted(source);
    COMPARE_IMAGES(inverted(once), source);
    // Without this a filter that changes nothing would pass too.
    QVERIFY(once != source);
}

// Ctrl+I twice on a translucent picture, with nothing or a rectangle
// selected: once, the selected pixels are their inverse (alpha - byte, the
// picture's pixel replaced, not composed over), the others as they were;
// twice, every pixel is as it was.
void TestInvertFilter::twoCommandsGiveTheTranslucentPictureBack_data()
{
    QTest::addColumn<QRect>("selected");
    QTest::newRow("nothing selected") << QRect();
    QTest::newRow("a rectangle selected") << QRect(7, 5, 30, 20);
}

void TestInvertFilter::twoCommandsGiveTheTranslucentPictureBack()
{
    QFETCH(QRect, selected);
    const QImage source = noiseImage(67, 41, 9, true);
    Canvas canvas(source);
    QVERIFY(canvas.init());
    if (!selected.isEmpty())
        select_rect(&canvas, selected);
    InvertFilter filter(nullptr);
    FilterRunner runner(nullptr, nullptr);
    const int steps = canvas.undoCount();
    runner.repeat(&filter, &canvas);
    const QRect area = selected.isEmpty() ? source.rect() : selected;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb before = pixelAt(source, x, y);
            const int a = qAlpha(before);
            const QRgb expected = area.contains(x, y)
                ? qRgba(a - qRed(before), a - qGreen(before), a - qBlue(before), a)
                : before;
            QVERIFY2(pixelAt(canvas.image(), x, y) == expected, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
        }
    runner.repeat(&filter, &canvas);
    COMPARE_IMAGES(canvas.image(), source);
    QCOMPARE(canvas.undoCount(), steps + 2);
}

QTEST_MAIN(TestInvertFilter)
#include "tst_filters_invert.moc"
