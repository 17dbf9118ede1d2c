/*
 * Checks the magic wand's colour distance, flood fill and mask update, and that a refused
 * selection changes nothing. Pictures, masks and start points come from fixed seeds, so a failing
 * row can be repeated exactly. The same picture goes to the tested code and to the slower
 * reference, and both results are compared as images. The memory tests take their snapshots
 * outside the address space cap, so that only the wand's own work runs short.
 */
#include "floodfill.h"
#include "addresslimit.h"
#include "canvas.h"
#include "canvasfixture.h"
#include "magicwandtool.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "testutil.h"
#include "toolfixture.h"
#include "wandreference.h"

#include <QBitmap>
#include <QImage>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtTest>


// The wand's colour distance, and its fast region fill and mask update
// compared pixel for pixel with the straightforward breadth-first version.
class TestMagicWandFill : public QObject
{
    Q_OBJECT

private slots:
    void pixelDiff_data();
    void pixelDiff();
    void fillMatchesBreadthFirst_data();
    void fillMatchesBreadthFirst();
    void maskUpdateMatchesPainter_data();
    void maskUpdateMatchesPainter();
    void maskOfWrongSizeIsLeftAlone();
    void maskIsLeftAloneWithoutMemory();
    void refusedPlainClickKeepsSelection();
};

namespace {

// A premultiplied picture of a few colours in blobs and stripes, with a little
// noise, so that regions have ragged, diagonal and nested borders.
QImage random_picture(int width, int height, quint32 seed)
{
    // The order of the random calls is part of the result: adding or moving one changes the
    // picture for each seed.
    QRandomGenerator random(seed);
    // The last colour is half transparent. Its channels stay at or below its alpha of 0x80, as
    // premultiplied pixels require.
    const quint32 palette[4] = {0xff202020, 0xffd04010, 0xff30a0f0, 0x80406000};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Blocks are 1 to 6 pixels wide, as bounded(6) gives 0 to 5.
    const int cell = 1 + int(random.bounded(6));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The random 0 or 1 is drawn per pixel and roughens the blocks. With cell 2 at (5, 3)
            // the sum is 2 * 7 + 1 * 3 = 17 plus 0 or 1, which picks palette entry 1 or 2.
            quint32 c = palette[((x / cell) * 7 + (y / cell) * 3 + int(random.bounded(2))) % 4];
            const int noise = int(random.bounded(9)) - 4;
            // Noise of -4 to 4 goes into blue alone and is held between 0 and alpha, because a
            // premultiplied channel may not exceed its alpha.
            const int blue = qBound(0, int(c & 0xff) + noise, int(c >> 24));
            line[x] = (c & 0xffffff00u) | quint32(blue);
        }
    }
    return image;
}

// Expects width * height marks, row by row. The format and colour table match those of the region
// in fillMatchesBreadthFirst, so the two images can be compared directly.
QImage marks_to_image(const std::vector<unsigned char>& marks, int width, int height)
{
    QImage image(width, height, QImage::Format_MonoLSB);
    image.setColorTable({0xffffffffu, 0xff000000u});
    // A new QImage has undefined contents, and the loop only writes the marked pixels.
    image.fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (marks[size_t(y) * size_t(width) + size_t(x)])
                image.setPixel(x, y, 1);
    return image;
}

// About a third of the pixels start out set, in uneven patches. Adding therefore has old bits to
// keep and subtracting has some to clear, inside and outside the region.
QBitmap starting_mask(int width, int height, quint32 seed)
{
    QImage start(width, height, QImage::Format_MonoLSB);
    // White for 0 and black for 1 is the order in which QBitmap::fromImage reads them as color0
    // and color1.
    start.setColorTable({0xffffffffu, 0xff000000u});
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            start.setPixel(x, y, (x / 3 + y / 2 + int(random.bounded(2))) % 3 == 0 ? 1 : 0);
    return QBitmap::fromImage(start);
}

} // namespace

void TestMagicWandFill::pixelDiff_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<int>("distance");
    QTest::newRow("same colour") << 0xff123456u << 0xff123456u << 0;
    // The distance is the sum of the channel differences: 0x40 - 0x22 = 30, green equal, 0x82 -
    // 0x60 = 34, together 64.
    QTest::newRow("30 red and 34 blue") << 0xff405060u << 0xff225082u << 64;
    QTest::newRow("65 in green only") << 0xff000000u << 0xff004100u << 65;
    QTest::newRow("alpha ignored") << 0x00000000u << 0xff000000u << 0;
    // 3 * 255 = 765 is the largest possible distance, which is why the tests below use it as their
    // widest tolerance.
    QTest::newRow("black to white") << 0xff000000u << 0xffffffffu << 765;
    QTest::newRow("order does not matter") << 0xffffffffu << 0xff000000u << 765;
}

void TestMagicWandFill::pixelDiff()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(int, distance);
    QCOMPARE(pixel_diff(a, b), distance);
}

void TestMagicWandFill::fillMatchesBreadthFirst_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("1x1") << 1 << 1 << 0 << 1u;
    QTest::newRow("one row") << 37 << 1 << 10 << 2u;
    QTest::newRow("one column") << 1 << 41 << 10 << 3u;
    // Widths such as 13, 65 and 131 leave the last byte of a one-bit row partly used, while 64
    // fills its bytes exactly.
    const int sizes[][2] = {{13, 7}, {64, 40}, {65, 9}, {131, 97}, {300, 20}};
    const int tolerances[] = {0, 8, 64, 300, 765};
    // Goes up by one per row, from 10 to 84 over 5 * 5 * 3 = 75 rows, so each gets its own
    // picture.
    quint32 seed = 10;
    for (const auto& size : sizes)
        for (int tolerance : tolerances)
            for (int pass = 0; pass < 3; ++pass, ++seed)
                QTest::addRow("%dx%d tolerance %d #%d", size[0], size[1], tolerance, pass)
                    << size[0] << size[1] << tolerance << seed;
}

void TestMagicWandFill::fillMatchesBreadthFirst()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, tolerance);
    QFETCH(quint32, seed);
    const QImage picture = random_picture(width, height, seed);
    QRandomGenerator random(seed * 7919u);
    // bounded excludes its limit, so the start lies inside the picture even at 1x1.
    const QPoint start(int(random.bounded(width)), int(random.bounded(height)));

    QImage region(width, height, QImage::Format_MonoLSB);
    region.setColorTable({0xffffffffu, 0xff000000u});
    region.fill(0);
    const QRect box = flood_fill(picture, start, tolerance, region);

    const QImage expected = marks_to_image(wandreference::regionMarks(picture, start, tolerance), width, height);
    COMPARE_IMAGES(region, expected);
    // The returned box must fit the region tightly; the reference box is taken from the set pixels
    // of the expected image.
    QCOMPARE(box, QRegion(QBitmap::fromImage(expected)).boundingRect());
}

void TestMagicWandFill::maskUpdateMatchesPainter_data()
{
    QTest::addColumn<bool>("subtract");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("add, tolerance 64") << false << 64;
    QTest::newRow("add, tolerance 765") << false << 765;
    QTest::newRow("subtract, tolerance 64") << true << 64;
    QTest::newRow("subtract, tolerance 765") << true << 765;
}

void TestMagicWandFill::maskUpdateMatchesPainter()
{
    QFETCH(bool, subtract);
    QFETCH(int, tolerance);
    // 203 is 25 * 8 + 3, so each mask row ends in a byte with only three bits in use.
    const int width = 203;
    const int height = 61;
    const QImage picture = random_picture(width, height, 99);
    const QPoint seed(150, 30);

    QBitmap mask = starting_mask(width, height, 5);
    QBitmap expected = mask;
    // The assignment shares the pixels; detaching gives the reference its own copy before either
    // mask is changed.
    expected.detach();
    QVERIFY(MagicWandTool::selectRegion(mask, picture, seed, tolerance, subtract));
    wandreference::selectRegion(expected, picture, seed, tolerance, subtract);
    COMPARE_IMAGES(mask_picture(mask), mask_picture(expected));
}

void TestMagicWandFill::maskOfWrongSizeIsLeftAlone()
{
    const QImage picture = random_picture(20, 10, 4);
    QBitmap mask = starting_mask(19, 10, 8);
    const QImage before = mask_picture(mask);
    // No two colours in the picture are 765 apart, so the region would be the whole picture, and a
    // call that went ahead would visibly fill the mask.
    QVERIFY(!MagicWandTool::selectRegion(mask, picture, QPoint(3, 3), 765, false));
    COMPARE_IMAGES(mask_picture(mask), before);
}

// With the address space capped just above what the process uses, the click's
// working memory (a few bytes per pixel of a 6000 x 6000 picture) cannot be
// had at some point; the call then reports failure and the mask is as before.
void TestMagicWandFill::maskIsLeftAloneWithoutMemory()
{
    const QSize size(6000, 6000);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff336699);
    QBitmap mask(size);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.fillRect(QRect(100, 100, 300, 200), Qt::color1);
    }
    const QImage before = mask_picture(mask);

    if (!addresslimit::available())
        QSKIP("the address space cannot be capped here (no /proc, or a sanitizer build)");
    // How much memory the process already holds free varies, so a call may succeed at some
    // headroom; only the refused ones are checked and counted.
    int failures = 0;
    // Keep these rising. A call that succeeds clears the rectangle, so a refusal after it would be
    // compared with a snapshot that no longer fits.
    for (const qint64 headroom : {qint64(1) << 20, qint64(6) << 20, qint64(12) << 20, qint64(24) << 20}) {
        bool done = false;
        QVERIFY(addresslimit::run_with_headroom(headroom, [&] {
            // On a single colour even tolerance 0 takes in all 36 million pixels. Subtracting them
            // would wipe the rectangle, so a half-finished update would show.
            done = MagicWandTool::selectRegion(mask, picture, QPoint(5, 5), 0, true);
        }));
        if (!done) {
            ++failures;
            COMPARE_IMAGES(mask_picture(mask), before);
        }
    }
    // Without one refusal the comparison above never ran and the test would prove nothing.
    QVERIFY(failures > 0);
}

// A plain click clears the selection before the region is grown; when the
// region's memory cannot be had the click is refused as a whole: the old
// selection comes back and the status bar says why.
void TestMagicWandFill::refusedPlainClickKeepsSelection()
{
    ToolFixture<MagicWandTool> fixture(QSize(400, 300), filled_image(QSize(6000, 6000), 0xff336699));
    QVERIFY(fixture.isReady());
    Canvas& canvas = *fixture.canvas();
    MagicWandTool& wand = *fixture.tool();
    MainWindow& window = *fixture.window();
    const QRect selected(100, 100, 300, 200);

    if (!addresslimit::available())
        QSKIP("the address space cannot be capped here (no /proc, or a sanitizer build)");
    int refusals = 0;
    for (const qint64 headroom : {qint64(1) << 20, qint64(3) << 20, qint64(6) << 20}) {
        // An accepted click replaces the selection, so it is built anew in each round.
        canvas.clearMask();
        select_rect(&canvas, selected);
        const QImage before = mask_picture(canvas.mask());
        // Emptied so that a message left from the round before cannot satisfy the check below.
        window.setStatus(QString());
        QVERIFY(addresslimit::run_with_headroom(headroom, [&] {
            // Called directly, so that the cap covers the tool's handler and not the delivery of a
            // window event.
            wand.mousePressEvent(QPoint(), QPointF(3000, 3000), Qt::LeftButton, Qt::LeftButton,
                                 Qt::NoModifier);
        }));
        // An accepted click would select the whole single-coloured picture, so an unchanged mask
        // means that the click was refused.
        if (mask_picture(canvas.mask()) == before) {
            ++refusals;
            QCOMPARE(window.statusBar()->currentMessage(), Canvas::lowMemoryMessage());
        }
    }
    QVERIFY(refusals > 0);
}

QTEST_MAIN(TestMagicWandFill)
#include "tst_tools_wand.moc"
