/*
 * Checks which colour the eyedropper takes from the canvas image and where it goes: the left
 * button sets the window's drawing colour, the right one its second colour. Tests write known
 * pixels straight into the image, then click through the canvas widget or, for fractional
 * positions, call the tool's press handler directly. Every test gets a fresh fixture from init(),
 * which also sets the drawing colour to startColour, so finding that colour afterwards means
 * nothing was picked.
 */
#include "canvas.h"
#include "eyedroppertool.h"
#include "mainwindow.h"
#include "testutil.h"
#include "toolfixture.h"

#include <QtTest>

#include <optional>

namespace {

// Must differ from every colour a test expects to pick. In the rounding test each pixel has blue
// 7, so blue 3 cannot come from the image.
const QColor startColour(1, 2, 3);

// Writes one premultiplied ARGB value straight into the canvas image.
void set_premultiplied(Canvas* canvas, int x, int y, quint32 value)
{
    // image() returns a reference, so the write lands in the canvas's own picture and bypasses
    // undo. The caller keeps x and y inside the image and passes a value that is already
    // premultiplied.
    reinterpret_cast<quint32*>(canvas->image().scanLine(y))[x] = value;
}

} // namespace

class TestEyeDropper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void crossPointer();
    void clickPicksPixel();
    void rounding_data();
    void rounding();
    void pickedColour_data();
    void pickedColour();
    void rightButtonPicksSecondColour();

private:
    // Optional so that init() can build a new fixture for each test and cleanup() can destroy it.
    // The pointers below belong to the fixture and are valid only between those two calls.
    std::optional<ToolFixture<EyeDropperTool>> fixture;
    // The fixture's window, canvas and tool.
    MainWindow* window = nullptr;
    Canvas* canvas = nullptr;
    EyeDropperTool* tool = nullptr;
};

void TestEyeDropper::init()
{
    fixture.emplace(QSize(1000, 800)); // a grey border around the 800 x 600 image
    // When a check in init() fails, Qt Test skips the test function, so no test runs with unset
    // pointers.
    QVERIFY(fixture->isReady());
    window = fixture->window();
    canvas = fixture->canvas();
    tool = fixture->tool();
    window->setDrawColor(startColour);
}

void TestEyeDropper::cleanup()
{
    fixture.reset();
}

void TestEyeDropper::crossPointer()
{
    QCOMPARE(canvas->cursorDepth(), 1);
    QCOMPARE(canvas->cursor().shape(), Qt::CrossCursor);
    // Taking the tool off must also remove the cursor it pushed, or the cross would stay for the
    // next tool.
    canvas->popTool();
    QCOMPARE(canvas->cursorDepth(), 0);
}

// Through the canvas: a click on a pixel picks it; one on the grey border
// around the image leaves the colour alone. Neither changes the image.
void TestEyeDropper::clickPicksPixel()
{
    set_premultiplied(canvas, 120, 80, 0xff204060);
    // Taken after the pixel is planted, so the comparison at the end sees only what the clicks
    // change.
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->imageToWidget(120, 80).toPoint());
    QCOMPARE(window->drawColor(), QColor(0x20, 0x40, 0x60));

    window->setDrawColor(startColour);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Confirms that the click really missed the image: at 1:1 the border is 100 pixels wide, which
    // puts x at about -90.
    QVERIFY(canvas->widgetToImage(QPoint(10, 10)).x() < 0);
    QCOMPARE(window->drawColor(), startColour);

    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undos);
}

// Fractional image positions (from zoomed views) round to the nearest pixel,
// halves up. Pixel (x, y) holds the opaque colour (x, y, 7).
void TestEyeDropper::rounding_data()
{
    // The expected pixel is floor(v + 0.5) on each axis, and the bounds apply after rounding: -0.5
    // still gives 0, while 799.5 gives 800, one past the last column.
    QTest::addColumn<QPointF>("imagePos");
    QTest::addColumn<QColor>("picked");
    QTest::newRow("(3.5, 0.49) is (4, 0)") << QPointF(3.5, 0.49) << QColor(4, 0, 7);
    QTest::newRow("(2.5, 1.5) is (3, 2)") << QPointF(2.5, 1.5) << QColor(3, 2, 7);
    QTest::newRow("(-0.5, 0) is (0, 0)") << QPointF(-0.5, 0) << QColor(0, 0, 7);
    QTest::newRow("(-0.51, 0) is outside") << QPointF(-0.51, 0) << startColour;
    QTest::newRow("(0, -0.6) is outside") << QPointF(0, -0.6) << startColour;
    QTest::newRow("(5.49, 5.51) is (5, 6)") << QPointF(5.49, 5.51) << QColor(5, 6, 7);
    QTest::newRow("(799.49, 599.49) is the last") << QPointF(799.49, 599.49) << QColor(799 % 256, 599 % 256, 7);
    QTest::newRow("(799.5, 0) is outside") << QPointF(799.5, 0) << startColour;
    QTest::newRow("(0, 599.5) is outside") << QPointF(0, 599.5) << startColour;
    // These values do not fit in an int, so converting them before the range check would be
    // undefined.
    QTest::newRow("far outside") << QPointF(1e12, -1e12) << startColour;
}

void TestEyeDropper::rounding()
{
    QFETCH(QPointF, imagePos);
    QFETCH(QColor, picked);
    QImage& image = canvas->image();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, 7);
    }
    // Mouse clicks have whole widget positions, so the handler is called directly to pass a
    // fraction. The widget position stays at the image's origin in every row; a tool that used it
    // would pick (0, 0, 7) each time.
    tool->mousePressEvent(canvas->imageToWidget(0, 0).toPoint(), imagePos, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(window->drawColor(), picked);
}

void TestEyeDropper::pickedColour_data()
{
    QTest::addColumn<quint32>("premultiplied");
    QTest::addColumn<QColor>("picked");
    QTest::newRow("opaque") << quint32(0xff0c2238) << QColor(12, 34, 56);
    // Alpha 51 is a fifth: (20, 40, 10) un-premultiplies to (100, 200, 50).
    QTest::newRow("translucent") << quint32(0x3314280a) << QColor(100, 200, 50);
    // With alpha 0 there is nothing to divide by, and the expected colour is black.
    QTest::newRow("transparent") << quint32(0x00000000) << QColor(0, 0, 0);
}

void TestEyeDropper::pickedColour()
{
    QFETCH(quint32, premultiplied);
    QFETCH(QColor, picked);
    set_premultiplied(canvas, 10, 20, premultiplied);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->imageToWidget(10, 20).toPoint());
    QCOMPARE(window->drawColor(), picked);
    // The pixel's alpha is not carried over: the rows with alpha 51 and 0 must give an opaque
    // colour too.
    QCOMPARE(window->drawColor().alpha(), 255);
}

// The right button takes the second colour and leaves the drawing colour;
// the middle button takes nothing.
void TestEyeDropper::rightButtonPicksSecondColour()
{
    set_premultiplied(canvas, 10, 20, 0xff0000ff);
    window->setSecondColor(Qt::white);
    // The middle click comes first, while both colours still have their initial values, so a
    // change to either would show.
    QTest::mouseClick(canvas, Qt::MiddleButton, Qt::NoModifier, canvas->imageToWidget(10, 20).toPoint());
    QCOMPARE(window->drawColor(), startColour);
    QCOMPARE(window->secondColor(), QColor(Qt::white));
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, canvas->imageToWidget(10, 20).toPoint());
    QCOMPARE(window->drawColor(), startColour);
    QCOMPARE(window->secondColor(), QColor(0, 0, 255));
}

QTEST_MAIN(TestEyeDropper)
#include "tst_tools_eyedropper.moc"
