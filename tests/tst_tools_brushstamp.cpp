/*
 * Checks the stamps that create_brush makes from a one-bit shape, a colour and a size. A table of
 * shapes, colours and sizes is compared with the images from clipped_fill_brush; the other tests
 * look at properties of the result itself, such as its dimensions, its edges, its alpha and the
 * empty area around the shape. Shapes are loaded from resources or drawn here, and the pixel
 * checks read whole premultiplied 32-bit words, so one comparison covers colour and alpha
 * together. The tests share no state and do not depend on their order.
 */
#include "brushreference.h"
#include "createbrush.h"
#include "maskbits.h"
#include "testutil.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <QtTest>

Q_DECLARE_METATYPE(QBitmap)

namespace {

QBitmap brush_shape()
{
    return QBitmap(QString(":/data/morl_bitmap.png"));
}

// A 512 x 512 disc: the brush's edge length without depending on the picture.
QBitmap disc_shape()
{
    QBitmap bitmap(512, 512);
    // A new QBitmap has undefined contents, so it must be cleared before anything is drawn.
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    // The disc leaves 20 clear columns on the left and 12 on the right, so its two sides are not
    // interchangeable, and it reaches the top and bottom edges.
    painter.drawEllipse(QRect(20, 0, 480, 512));
    painter.end();
    return bitmap;
}

// An odd-sized shape whose rows do not end on a byte boundary: an ellipse with
// a hole and a one-pixel column at the right edge.
QBitmap odd_shape()
{
    // At one bit per pixel, 37 columns take four full bytes and five bits of a fifth, so each row
    // ends in padding bits that must not be read as shape.
    QBitmap bitmap(37, 23);
    bitmap.fill(Qt::color0);
    QPainter painter(&bitmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(2, 1, 30, 20));
    // Painting with color0 clears bits again: the hole is columns 12 to 17 of rows 8 to 12.
    painter.setBrush(Qt::color0);
    painter.drawRect(QRect(12, 8, 6, 5));
    painter.fillRect(QRect(36, 0, 1, 23), Qt::color1);
    painter.end();
    return bitmap;
}

// The premultiplied value a solid fill of `colour` leaves on transparency.
quint32 painted(const QColor& colour)
{
    // QPainter does the premultiplying here, so the rounding is its own and not a formula repeated
    // in the test. An opaque (40, 80, 120) comes out as 0xff285078.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(0);
    QPainter painter(&pixel);
    painter.fillRect(pixel.rect(), colour);
    painter.end();
    return *reinterpret_cast<const quint32*>(pixel.constScanLine(0));
}

// Works for 32-bit formats only. The pointer is borrowed from the image's buffer, so the image
// must outlive it and stay unmodified meanwhile.
const quint32* row(const QImage& image, int y)
{
    return reinterpret_cast<const quint32*>(image.constScanLine(y));
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a partner named with the suffix _data runs
// once for every row that partner adds.
class TestBrushStamp : public QObject
{
    Q_OBJECT

private slots:
    void shapeLoads();
    void matchesClippedFill_data();
    void matchesClippedFill();
    void stampSize_data();
    void stampSize();
    void nullResults_data();
    void nullResults();
    void hardEdgeAtShapeSize();
    void translucentColourCarriesAlpha();
    void outsideIsTransparent();
    void whiteStamp();
};

// A resource that cannot be loaded gives a null bitmap of size 0 x 0, which fails here. The tests
// below also write the edge length 512 into their arithmetic, so a picture of another size would
// need changes there.
void TestBrushStamp::shapeLoads()
{
    const QBitmap shape = brush_shape();
    QCOMPARE(shape.size(), QSize(512, 512));
}

// The stamp's edge is 2 * size, so for a 512-pixel shape size 256 needs no scaling, 255 shrinks it
// slightly to 510 and 300 enlarges it to 600. The colours include the alpha limits 0, 1, 254 and
// 255, where rounding of premultiplied values shows most.
void TestBrushStamp::matchesClippedFill_data()
{
    QTest::addColumn<QBitmap>("shape");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("size");

    const QBitmap brush = brush_shape();
    const QBitmap small(QString(":/data/morl_bitmap_small.png"));
    const QBitmap odd = odd_shape();
    QTest::newRow("brush opaque red 15") << brush << QColor(255, 0, 0) << 15;
    QTest::newRow("brush black 1") << brush << QColor(0, 0, 0) << 1;
    QTest::newRow("brush translucent 7") << brush << QColor(10, 200, 30, 128) << 7;
    QTest::newRow("brush translucent 100") << brush << QColor(10, 200, 30, 128) << 100;
    QTest::newRow("brush faint white 64") << brush << QColor(255, 255, 255, 77) << 64;
    QTest::newRow("brush alpha 1 33") << brush << QColor(90, 91, 92, 1) << 33;
    QTest::newRow("brush alpha 254 255") << brush << QColor(250, 3, 140, 254) << 255;
    QTest::newRow("brush translucent 256") << brush << QColor(17, 34, 51, 200) << 256;
    QTest::newRow("brush upscaled 300") << brush << QColor(0, 128, 255) << 300;
    const QBitmap disc = disc_shape();
    QTest::newRow("disc translucent 15") << disc << QColor(10, 200, 30, 128) << 15;
    QTest::newRow("disc opaque 100") << disc << QColor(0, 0, 0) << 100;
    QTest::newRow("disc translucent 256") << disc << QColor(255, 128, 0, 33) << 256;
    QTest::newRow("small blue 10") << small << QColor(0, 0, 255) << 10;
    QTest::newRow("small translucent 64") << small << QColor(200, 100, 0, 60) << 64;
    QTest::newRow("odd shape opaque 9") << odd << QColor(1, 2, 3) << 9;
    QTest::newRow("odd shape translucent 40") << odd << QColor(255, 0, 255, 99) << 40;
    QTest::newRow("transparent colour") << brush << QColor(255, 255, 255, 0) << 20;
}

void TestBrushStamp::matchesClippedFill()
{
    QFETCH(QBitmap, shape);
    QFETCH(QColor, colour);
    QFETCH(int, size);
    COMPARE_IMAGES(create_brush(shape, colour, size), clipped_fill_brush(shape, colour, size));
}

void TestBrushStamp::stampSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("1") << 1;
    QTest::newRow("15") << 15;
    QTest::newRow("256") << 256;
}

void TestBrushStamp::stampSize()
{
    QFETCH(int, size);
    const QImage stamp = create_brush(brush_shape(), Qt::red, size);
    // The size is half the edge: 15 gives a stamp of 30 x 30 pixels.
    QCOMPARE(stamp.size(), QSize(2 * size, 2 * size));
    // The pixel tests cast rows to 32-bit words and compare premultiplied values, so they depend
    // on this format.
    QCOMPARE(stamp.format(), QImage::Format_ARGB32_Premultiplied);
}

void TestBrushStamp::nullResults_data()
{
    QTest::addColumn<QBitmap>("shape");
    QTest::addColumn<int>("size");
    // Unlike the null shape, this one is a valid bitmap with a size; it just has no set bit to
    // stamp.
    QBitmap clear(64, 64);
    clear.fill(Qt::color0);
    QTest::newRow("size 0") << brush_shape() << 0;
    QTest::newRow("negative size") << brush_shape() << -4;
    QTest::newRow("null shape") << QBitmap() << 15;
    QTest::newRow("shape without set pixels") << clear << 15;
}

void TestBrushStamp::nullResults()
{
    QFETCH(QBitmap, shape);
    QFETCH(int, size);
    QVERIFY(create_brush(shape, Qt::black, size).isNull());
}

// At 2 * size == shape edge there is no resampling: every pixel is the colour
// or transparent, the colour exactly where the shape is set.
void TestBrushStamp::hardEdgeAtShapeSize()
{
    const QBitmap shape = brush_shape();
    const QColor colour(40, 80, 120);
    const QImage stamp = create_brush(shape, colour, 256);
    // QCOMPARE leaves the test on a mismatch, so the loops below cannot index past a smaller
    // stamp.
    QCOMPARE(stamp.size(), QSize(512, 512));

    const MaskBits bits(shape);
    const quint32 inside = painted(colour);
    for (int y = 0; y < 512; ++y) {
        const quint32* stampRow = row(stamp, y);
        for (int x = 0; x < 512; ++x) {
            if (stampRow[x] != (bits.isSelected(x, y) ? inside : 0u))
                QFAIL(qPrintable(QString("pixel (%1, %2) is 0x%3").arg(x).arg(y).arg(stampRow[x], 8, 16)));
        }
    }
    // The top row of the mushroom cap spans columns 223 to 268.
    const quint32* top = row(stamp, 0);
    // Fixed columns tie the result to the picture itself. The loop above takes its expectation
    // from MaskBits, so a shift or reversed bit order shared by both sides could go unnoticed
    // there.
    QCOMPARE(top[222], 0u);
    QCOMPARE(top[223], inside);
    QCOMPARE(top[268], inside);
    QCOMPARE(top[269], 0u);
}

void TestBrushStamp::translucentColourCarriesAlpha()
{
    const QColor colour(10, 200, 30, 128);
    const QImage stamp = create_brush(brush_shape(), colour, 15);
    QVERIFY(!stamp.isNull());
    int maxAlpha = 0;
    for (int y = 0; y < stamp.height(); ++y)
        for (int x = 0; x < stamp.width(); ++x)
            maxAlpha = qMax(maxAlpha, qAlpha(row(stamp, y)[x]));
    // A fully covered pixel keeps the colour's own alpha. A higher maximum would mean that the
    // scaling overshoots or the colour is laid down twice, a lower one that no pixel is fully
    // covered.
    QCOMPARE(maxAlpha, 128);
    // The middle of the stem and of the cap are fully inside the shape.
    QCOMPARE(row(stamp, 24)[15], painted(colour));
    // One stamp pixel spans 512 / 30, about 17.07 shape pixels, so column 15 starts at shape
    // column 256, and rows 24 and 8 start near shape rows 409 and 136.
    QCOMPARE(row(stamp, 8)[15], painted(colour));
}

// A stamp pixel whose source area (plus a margin for the filter) holds no set
// shape pixel is fully transparent.
void TestBrushStamp::outsideIsTransparent()
{
    const QBitmap shape = brush_shape();
    const MaskBits bits(shape);
    const int size = 15;
    const QImage stamp = create_brush(shape, QColor(255, 0, 0, 180), size);
    QVERIFY(!stamp.isNull());
    const double scale = 512.0 / (2 * size);
    const int margin = 2;
    int checked = 0;
    for (int y = 0; y < stamp.height(); ++y) {
        for (int x = 0; x < stamp.width(); ++x) {
            // The source area is widened by the margin and cut to the shape. For x = 1 it runs
            // from 17 - 2 = 15 to 34 + 2 = 36; for x = 29 the right end is limited to 511.
            const int x0 = qMax(0, int(x * scale) - margin);
            const int x1 = qMin(511, int((x + 1) * scale) + margin);
            const int y0 = qMax(0, int(y * scale) - margin);
            const int y1 = qMin(511, int((y + 1) * scale) + margin);
            bool anySet = false;
            for (int sy = y0; sy <= y1 && !anySet; ++sy)
                for (int sx = x0; sx <= x1 && !anySet; ++sx)
                    anySet = bits.isSelected(sx, sy);
            if (anySet)
                continue;
            ++checked;
            if (row(stamp, y)[x] != 0u)
                QFAIL(qPrintable(QString("outside pixel (%1, %2) is 0x%3").arg(x).arg(y).arg(row(stamp, y)[x], 8, 16)));
        }
    }
    // Without this count the test would pass emptily if the mask were read as set everywhere,
    // because every pixel would then be skipped.
    QVERIFY(checked > 100); // the four corners around the cap and the stem
    QCOMPARE(row(stamp, 0)[0], 0u);
    QCOMPARE(row(stamp, 29)[29], 0u);
}

void TestBrushStamp::whiteStamp()
{
    const QImage stamp = create_brush(brush_shape(), Qt::white, 15);
    QVERIFY(!stamp.isNull());
    QCOMPARE(row(stamp, 24)[15], 0xffffffffu);
    QCOMPARE(row(stamp, 0)[0], 0u);
    // Rim pixels are partly covered white: premultiplied grey with equal alpha.
    bool partial = false;
    for (int y = 0; y < stamp.height(); ++y)
        for (int x = 0; x < stamp.width(); ++x) {
            const quint32 p = row(stamp, y)[x];
            // Premultiplied white holds the alpha value in all three channels, for example
            // 0x80808080 at alpha 128. A channel that differs would tint the rim.
            QCOMPARE(qRed(p), qAlpha(p));
            QCOMPARE(qGreen(p), qAlpha(p));
            QCOMPARE(qBlue(p), qAlpha(p));
            partial |= qAlpha(p) > 0 && qAlpha(p) < 255;
        }
    // A stamp with hard edges would also satisfy the channel checks, so at least one partly
    // covered pixel is required.
    QVERIFY(partial);
}

// QBitmap is a pixmap and needs a GUI application object, which this macro creates before it runs
// the tests. The moc output is included after it because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(TestBrushStamp)
#include "tst_tools_brushstamp.moc"
