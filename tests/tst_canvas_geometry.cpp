/*
 * Checks the functions that turn, flip, crop and resize pictures by comparing what they return
 * with expected images. The expected images are small pictures typed in as numbers, flat fills, or
 * the result of slow per-pixel loops in the unnamed namespace, so they share no arithmetic with
 * the code under test. Data slots supply rows of inputs, and the matching test slots fetch them by
 * column name. COMPARE_IMAGES looks at size, then format, then pixels, so an expected image must
 * have the right format too; resolution is outside that comparison and has its own test.
 */
#include "canvasfixture.h"
#include "croptoselection.h"
#include "handmadepictures.h"
#include "maskbits.h"
#include "reorientimage.h"
#include "resizecanvas.h"
#include "resizeimage.h"
#include "testutil.h"

#include <QBitmap>
#include <QPainter>
#include <QPolygon>
#include <QtTest>

// Lets QTest::addColumn and QFETCH carry a Reorientation; it has to stand at global scope, before
// their first use with the type.
Q_DECLARE_METATYPE(Reorientation)

namespace {

// Where source pixel (x, y) of a w x h picture lands, written out the plain way.
QPoint landing(Reorientation how, int x, int y, int w, int h)
{
    switch (how) {
    // In the 3 x 2 picture 1 2 3 / 4 5 6, the 4 at (0, 1) goes to (2 - 1 - 1, 0) = (0, 0), the new
    // top left.
    case Reorientation::RotateClockwise:
        return QPoint(h - 1 - y, x);
    case Reorientation::RotateCounterClockwise:
        // In the same picture the 3 at (2, 0) goes to (0, 3 - 1 - 2) = (0, 0).
        return QPoint(y, w - 1 - x);
    case Reorientation::Rotate180:
        return QPoint(w - 1 - x, h - 1 - y);
    case Reorientation::FlipHorizontal:
        return QPoint(w - 1 - x, y);
    case Reorientation::FlipVertical:
        return QPoint(x, h - 1 - y);
    }
    // Reached only when `how` matches none of the cases; the pixel then stays where it is.
    return QPoint(x, y);
}

// True for the quarter turns, which swap width and height; the other moves keep the size.
bool turns(Reorientation how)
{
    return how == Reorientation::RotateClockwise || how == Reorientation::RotateCounterClockwise;
}

// `image` moved pixel by pixel through landing(); any format QImage::pixelIndex
// or pixel reads.
QImage reference_reorient(const QImage& image, Reorientation how)
{
    QImage expected(turns(how) ? image.size().transposed() : image.size(), image.format());
    // The table has to be in place before the loop: setPixel() on an 8-bit image takes an index
    // that must exist in the table, and COMPARE_IMAGES compares indexed images by the colours they
    // show.
    expected.setColorTable(image.colorTable());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QPoint to = landing(how, x, y, image.width(), image.height());
            // setPixel() takes a colour for a 32-bit image but a table index for an indexed one,
            // so the two kinds need different reads as well.
            if (image.depth() == 32)
                expected.setPixel(to, image.pixel(x, y));
            else
                expected.setPixel(to, uint(image.pixelIndex(x, y)));
        }
    return expected;
}

// A ragged 1-bit pattern of `format` with no two rows alike.
QImage ragged_bits(int width, int height, QImage::Format format)
{
    QImage bits(width, height, format);
    // The two entries must differ, as images are compared by shown colour: with equal entries any
    // bit pattern would pass.
    bits.setColor(0, QColor(Qt::color0).rgb());
    bits.setColor(1, QColor(Qt::color1).rgb());
    // Sets (0, 0) because both terms are 0, and (1, 1) because 7 + 3 is a multiple of 5, but not
    // (1, 0), where 7 % 5 = 2 and 1 % 11 = 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits.setPixel(x, y, ((x * 7 + y * 3) % 5 == 0 || (x ^ y) % 11 == 0) ? 1 : 0);
    return bits;
}

// An 8-bit picture with a grey ramp as its table, so that each index shows its own colour and a
// wrong index can't hide behind an equal colour. Values wrap at 256: pixel (20, 0) is 260 & 0xff =
// 4.
QImage ragged_bytes(int width, int height)
{
    QImage bytes(width, height, QImage::Format_Indexed8);
    for (int i = 0; i < 256; ++i)
        bytes.setColor(i, qRgb(i, i, i));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.scanLine(y)[x] = uchar((x * 13 + y * 29) & 0xff);
    return bytes;
}

QBitmap polygon_mask(const QSize& size, const QPolygon& polygon)
{
    QBitmap mask(size);
    // A new QBitmap has undefined contents, so it is cleared before the polygon is drawn.
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    // An outline would select pixels beyond the filled polygon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawPolygon(polygon);
    return mask;
}

} // namespace

// The plain image-in, image-out functions of the Image menu, against pictures
// made by hand or moved pixel by pixel.
class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, then the slot it is named after once for each
    // row.
    void reorientSmall_data();
    void reorientSmall();
    void reorientEveryDepth_data();
    void reorientEveryDepth();
    void reorientRoundTrips();
    void reorientKeepsResolution();

    void cropToSelection();
    void cropWithoutSelection();

    void canvasSize_data();
    void canvasSize();
    void canvasSizeGrowShrinkRoundTrip();

    void resizeImage_data();
    void resizeImage();
    void resizeAverages();
};

void TestGeometry::reorientSmall_data()
{
    // Column names and types must match the QFETCH lines of the test slot exactly.
    QTest::addColumn<Reorientation>("how");
    QTest::addColumn<QImage>("expected");
    // The source is 3 x 2: 1 2 3 / 4 5 6.
    QTest::newRow("clockwise") << Reorientation::RotateClockwise << pixel_rows({{4, 1}, {5, 2}, {6, 3}});
    QTest::newRow("counter-clockwise") << Reorientation::RotateCounterClockwise << pixel_rows({{3, 6}, {2, 5}, {1, 4}});
    QTest::newRow("180") << Reorientation::Rotate180 << pixel_rows({{6, 5, 4}, {3, 2, 1}});
    QTest::newRow("flip horizontal") << Reorientation::FlipHorizontal << pixel_rows({{3, 2, 1}, {6, 5, 4}});
    QTest::newRow("flip vertical") << Reorientation::FlipVertical << pixel_rows({{4, 5, 6}, {1, 2, 3}});
}

void TestGeometry::reorientSmall()
{
    QFETCH(Reorientation, how);
    QFETCH(QImage, expected);
    COMPARE_IMAGES(reorient_image(pixel_rows({{1, 2, 3}, {4, 5, 6}}), how), expected);
}

// Odd sizes that cross the 64-pixel tiles, at every depth the program moves:
// 32-bit pictures, 8-bit ones and 1-bit masks in either bit order.
void TestGeometry::reorientEveryDepth_data()
{
    QTest::addColumn<Reorientation>("how");
    QTest::addColumn<QImage>("source");
    const struct {
        const char* name;
        Reorientation how;
    } moves[] = {
        {"clockwise", Reorientation::RotateClockwise},
        {"counter-clockwise", Reorientation::RotateCounterClockwise},
        {"180", Reorientation::Rotate180},
        {"flip horizontal", Reorientation::FlipHorizontal},
        {"flip vertical", Reorientation::FlipVertical},
    };
    for (const auto& move : moves) {
        // Sizes just past a multiple of 64 leave narrow tiles at the edges: 131 = 2 x 64 + 3 and
        // 67 = 64 + 3.
        QTest::addRow("%s, 32-bit 131 x 67", move.name) << move.how << numbered_picture(131, 67);
        // A single column, which a quarter turn makes a single row.
        QTest::addRow("%s, 32-bit 1 x 5", move.name) << move.how << numbered_picture(1, 5);
        // Neither side is a multiple of 4, so the rows of the 8-bit image carry padding bytes both
        // before and after a quarter turn.
        QTest::addRow("%s, 8-bit 77 x 130", move.name) << move.how << ragged_bytes(77, 130);
        // No side of the two masks is a multiple of 8, so the last byte of a row is partly used
        // whichever way the mask is turned: 101 = 12 x 8 + 5 and 35 = 4 x 8 + 3.
        QTest::addRow("%s, 1-bit LSB 101 x 35", move.name) << move.how << ragged_bits(101, 35, QImage::Format_MonoLSB);
        QTest::addRow("%s, 1-bit MSB 33 x 70", move.name) << move.how << ragged_bits(33, 70, QImage::Format_Mono);
    }
}

void TestGeometry::reorientEveryDepth()
{
    QFETCH(Reorientation, how);
    QFETCH(QImage, source);
    COMPARE_IMAGES(reorient_image(source, how), reference_reorient(source, how));
}

void TestGeometry::reorientRoundTrips()
{
    const QImage source = numbered_picture(97, 41);
    COMPARE_IMAGES(reorient_image(reorient_image(source, Reorientation::RotateClockwise),
                                  Reorientation::RotateCounterClockwise),
                   source);
    QImage turned = source;
    for (int i = 0; i < 4; ++i)
        turned = reorient_image(turned, Reorientation::RotateClockwise);
    COMPARE_IMAGES(turned, source);
    // Flipping both ways takes (x, y) to (w - 1 - x, y) and then to (w - 1 - x, h - 1 - y), which
    // is where a half turn puts it.
    COMPARE_IMAGES(reorient_image(reorient_image(source, Reorientation::FlipHorizontal), Reorientation::FlipVertical),
                   reorient_image(source, Reorientation::Rotate180));
}

void TestGeometry::reorientKeepsResolution()
{
    QImage source = numbered_picture(4, 3);
    // The two resolutions differ so that the swap a quarter turn has to make can be seen; a flip
    // leaves them in place.
    source.setDotsPerMeterX(1000);
    source.setDotsPerMeterY(3000);
    const QImage turned = reorient_image(source, Reorientation::RotateClockwise);
    QCOMPARE(turned.dotsPerMeterX(), 3000);
    QCOMPARE(turned.dotsPerMeterY(), 1000);
    QCOMPARE(reorient_image(source, Reorientation::FlipVertical).dotsPerMeterX(), 1000);
    QVERIFY(reorient_image(QImage(), Reorientation::Rotate180).isNull());
}

// A lasso-like polygon: its bounding rectangle, with what lies outside the
// polygon transparent.
void TestGeometry::cropToSelection()
{
    const QImage source = numbered_picture(40, 30);
    const QBitmap mask = polygon_mask(source.size(), QPolygon({QPoint(5, 4), QPoint(25, 9), QPoint(12, 21)}));
    const MaskBits bits(mask);
    QRect bounds;
    const QImage piece = crop_to_selection(source, mask, &bounds);

    // Uniting a null rectangle with a pixel gives that pixel's rectangle, so this grows into the
    // smallest one holding every selected pixel.
    QRect expectedBounds;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (bits.isSelected(x, y))
                expectedBounds |= QRect(x, y, 1, 1);
    // Guards the test itself: a mask that selected nothing would leave no crop to check.
    QVERIFY(!expectedBounds.isEmpty());
    QCOMPARE(bounds, expectedBounds);
    QImage expected(expectedBounds.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint at = expectedBounds.topLeft() + QPoint(x, y);
            // The source is opaque throughout, so a 0 in the piece can only stand for an
            // unselected pixel.
            expected.setPixel(x, y, bits.isSelected(at.x(), at.y()) ? source.pixel(at) : 0u);
        }
    COMPARE_IMAGES(piece, expected);
}

void TestGeometry::cropWithoutSelection()
{
    const QImage source = numbered_picture(9, 7);
    // No selection comes in two forms, a mask with no bit set and a null bitmap; both must give
    // the whole picture.
    QBitmap empty(source.size());
    empty.fill(Qt::color0);
    QRect bounds;
    COMPARE_IMAGES(crop_to_selection(source, empty, &bounds), source);
    QCOMPARE(bounds, source.rect());
    COMPARE_IMAGES(crop_to_selection(source, QBitmap()), source);
}

// A 3 x 2 picture (1 2 3 / 4 5 6) on a 5 x 4 canvas (grown by 2 and 2) and
// on a 2 x 1 one (shrunk by 1 and 1), at each anchor.
void TestGeometry::canvasSize_data()
{
    // The alignment flags travel as a plain int and are turned back into Qt::Alignment in
    // canvasSize().
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QImage>("grown");
    QTest::addColumn<QImage>("shrunk");
    const auto row = [](const char* name, Qt::Alignment anchor, const QImage& grown, const QImage& shrunk) {
        QTest::newRow(name) << int(anchor) << grown << shrunk;
    };
    row("top left", Qt::AlignTop | Qt::AlignLeft,
        pixel_rows({{1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}), pixel_rows({{1, 2}}));
    row("top", Qt::AlignTop | Qt::AlignHCenter,
        pixel_rows({{0, 1, 2, 3, 0}, {0, 4, 5, 6, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}), pixel_rows({{1, 2}}));
    row("top right", Qt::AlignTop | Qt::AlignRight,
        pixel_rows({{0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}), pixel_rows({{2, 3}}));
    row("left", Qt::AlignVCenter | Qt::AlignLeft,
        pixel_rows({{0, 0, 0, 0, 0}, {1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}, {0, 0, 0, 0, 0}}), pixel_rows({{1, 2}}));
    // Growing by 2 puts 1 on each side. Shrinking by 1 can't be split, and the right column and
    // bottom row are the ones to go, so 1 2 remains rather than 5 6.
    row("centre", Qt::AlignCenter,
        pixel_rows({{0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}, {0, 4, 5, 6, 0}, {0, 0, 0, 0, 0}}), pixel_rows({{1, 2}}));
    row("right", Qt::AlignVCenter | Qt::AlignRight,
        pixel_rows({{0, 0, 0, 0, 0}, {0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}, {0, 0, 0, 0, 0}}), pixel_rows({{2, 3}}));
    row("bottom left", Qt::AlignBottom | Qt::AlignLeft,
        pixel_rows({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 2, 3, 0, 0}, {4, 5, 6, 0, 0}}), pixel_rows({{4, 5}}));
    row("bottom", Qt::AlignBottom | Qt::AlignHCenter,
        pixel_rows({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}, {0, 4, 5, 6, 0}}), pixel_rows({{4, 5}}));
    row("bottom right", Qt::AlignBottom | Qt::AlignRight,
        pixel_rows({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}}), pixel_rows({{5, 6}}));
}

void TestGeometry::canvasSize()
{
    QFETCH(int, anchor);
    QFETCH(QImage, grown);
    QFETCH(QImage, shrunk);
    const QImage source = pixel_rows({{1, 2, 3}, {4, 5, 6}});
    COMPARE_IMAGES(resize_canvas(source, QSize(5, 4), Qt::Alignment(anchor)), grown);
    COMPARE_IMAGES(resize_canvas(source, QSize(2, 1), Qt::Alignment(anchor)), shrunk);
    QVERIFY(resize_canvas(source, QSize(0, 4), Qt::Alignment(anchor)).isNull());
}

// Centred, growing by an odd amount and shrinking by it again gives the
// picture back.
void TestGeometry::canvasSizeGrowShrinkRoundTrip()
{
    const QImage source = numbered_picture(7, 5);
    // Growing by 3 each way puts 1 pixel before the picture and 2 after it. Shrinking must cut 1
    // and 2 in the same order; cutting 2 first would lose the first row and column.
    const QImage grown = resize_canvas(source, QSize(10, 8), Qt::AlignCenter);
    QCOMPARE(grown.pixel(1, 1), source.pixel(0, 0));
    COMPARE_IMAGES(resize_canvas(grown, source.size(), Qt::AlignCenter), source);
}

void TestGeometry::resizeImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("half") << QSize(20, 15);
    QTest::newRow("double") << QSize(80, 60);
    // Shrinks the width from 40 to 13 while stretching the height from 30 to 47.
    QTest::newRow("other aspect") << QSize(13, 47);
}

// A flat half-transparent picture stays exactly that colour at every size:
// smoothing makes no fringe at the edges.
void TestGeometry::resizeImage()
{
    QFETCH(QSize, size);
    const quint32 halfRed = 0x80800000u; // premultiplied: alpha 128, red 128
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(halfRed);
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(halfRed);
    // No tolerance here: mixing in transparent pixels from beyond the edge would lower the alpha
    // and fail.
    COMPARE_IMAGES(resize_image(flat, size), expected);
    QVERIFY(resize_image(flat, QSize(0, 5)).isNull());
}

// Smooth scaling averages: black and white halves shrink to one grey pixel.
void TestGeometry::resizeAverages()
{
    QImage halves = filled_image(QSize(40, 30), 0xff000000u);
    // The temporary painter ends with this statement, so the drawing is finished before the image
    // is read.
    QPainter(&halves).fillRect(20, 0, 20, 30, Qt::white);
    const QImage one = resize_image(halves, QSize(1, 1));
    QCOMPARE(one.format(), QImage::Format_ARGB32_Premultiplied);
    // Twenty black and twenty white columns average 127.5; anything from 126 to 130 passes, which
    // leaves room for rounding. Picking a single source pixel would give 0 or 255.
    QVERIFY2(qAbs(qRed(one.pixel(0, 0)) - 128) <= 2, qPrintable(QString::number(one.pixel(0, 0), 16)));
    QCOMPARE(qAlpha(one.pixel(0, 0)), 255);
}

// Creates the application object before the slots run; the QBitmap masks need one.
QTEST_MAIN(TestGeometry)
#include "tst_canvas_geometry.moc"
