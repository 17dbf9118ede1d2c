/*
 * Performs the same drawing work twice on identical input, first with one thread allowed and then
 * with eight, and requires equal results. The gradient test runs once per shape. The other test
 * chains two operations: the region and box that the marking pass produces are handed to the layer
 * builder, so a difference in the first step also reaches the second.
 */
#include "filtertestutil.h"
#include "marksimilarpixels.h"
#include "paintgradient.h"
#include "pictures.h"
#include "regionlayer.h"
#include "testutil.h"

#include <QtTest>

// The drawing tools' pixel work in bands gives the same bytes on one thread
// as on many; tall, odd-sized pictures make many bands and a short last one.
class TestRasterBands : public QObject
{
    Q_OBJECT

private slots:
    void gradientSameOnAnyThreads_data();
    void gradientSameOnAnyThreads();
    void similarPixelsAndLayerSameOnAnyThreads();
};

void TestRasterBands::gradientSameOnAnyThreads_data()
{
    QTest::addColumn<bool>("radial");
    QTest::newRow("linear") << false;
    QTest::newRow("radial") << true;
}

void TestRasterBands::gradientSameOnAnyThreads()
{
    QFETCH(bool, radial);
    QImage results[2];
    for (int i = 0; i < 2; ++i) {
        // Pass 0 is capped at one thread, pass 1 at eight. The cap is a named local so that it
        // lasts until the end of the pass; an unnamed temporary would be destroyed before the
        // painting starts.
        const filtertest::ThreadCap cap(i ? 8 : 1);
        results[i] = QImage(333, 1201, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the margin around the area keeps whatever was
        // there, so both passes need the same fill.
        results[i].fill(0x12345678);
        paint_gradient(results[i], QRect(7, 3, 300, 1190), radial ? GradientShape::Radial : GradientShape::Linear,
                       QPoint(40, 900), QPoint(280, 50), 0xffc8285a, 0x800a3264);
    }
    COMPARE_IMAGES(results[1], results[0]);
    // Outside the area the picture is untouched.
    QCOMPARE(reinterpret_cast<const quint32*>(results[0].constScanLine(3))[3], 0x12345678u);
}

void TestRasterBands::similarPixelsAndLayerSameOnAnyThreads()
{
    const QImage picture = pictures::waves(517, 1303);
    QImage regions[2];
    QImage layers[2];
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        const filtertest::ThreadCap cap(i ? 8 : 1);
        regions[i] = QImage(picture.size(), QImage::Format_MonoLSB);
        // Cleared first, because the bits of a new image are undefined and would differ between
        // the passes.
        regions[i].fill(0);
        boxes[i] = mark_similar_pixels(picture, picture.pixel(200, 600), 60, regions[i]);
        layers[i] = region_layer(regions[i], boxes[i], 0xff102030);
    }
    // Two empty results would also be equal, so the comparisons below mean something only if
    // pixels were marked.
    QVERIFY(!boxes[0].isEmpty());
    QCOMPARE(boxes[1], boxes[0]);
    COMPARE_IMAGES(regions[1], regions[0]);
    COMPARE_IMAGES(layers[1], layers[0]);
}

QTEST_MAIN(TestRasterBands)
#include "tst_raster_bands.moc"
