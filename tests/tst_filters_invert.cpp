/*
 * Checks the invert filter on small images made in memory. Opaque pixels go through a table of
 * colour pairs, translucent ones through a full sweep of alpha and colour bytes, and a noise image
 * is inverted twice to come back unchanged.
 */
#include "filtertestutil.h"
#include "invertfilter.h"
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
    void invertingTwiceRestores();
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

void TestInvertFilter::invertingTwiceRestores()
{
    const QImage source = noiseImage(67, 41, 5, true);
    const QImage once = inverted(source);
    COMPARE_IMAGES(inverted(once), source);
    // Without this a filter that changes nothing would pass too.
    QVERIFY(once != source);
}

QTEST_MAIN(TestInvertFilter)
#include "tst_filters_invert.moc"
