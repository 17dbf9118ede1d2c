#include "createbrush.h"
#include "brushtool.h"
#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "testutil.h"
#include "toolfixture.h"

#include <QBitmap>
#include <QPainter>
#include <QStatusBar>
#include <QtTest>

#include <optional>

namespace {

const QSize imageSize(800, 600);
// The canvas is larger than the image, so a grey border of 100 widget pixels
// lies around the image at 1:1 and some positions fall outside it.
const QSize canvasSize(1000, 800);

QBitmap brush_shape()
{
    return QBitmap(QString(":/data/morl_bitmap.png"));
}

// What a dab at image position p must leave: the stamp of `colour` at `size`,
// painted with antialiasing at opacity / 100, top-left at p - (size, size).
void paint_expected_dab(QImage& image, const QPointF& p, const QColor& colour, int size, int opacity)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity / 100.0);
    painter.drawImage(p - QPointF(size, size), create_brush(brush_shape(), colour, size));
}
} // namespace

class TestBrushTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void activation();
    void sizeKeys_data();
    void sizeKeys();
    void resizeSteps_data();
    void resizeSteps();
    void opacityKeys_data();
    void opacityKeys();
    void strokeDabs_data();
    void strokeDabs();
    void strokeWithoutPressHasItsOwnUndoStep_data();
    void strokeWithoutPressHasItsOwnUndoStep();
    void stampFollowsColourAndSize();
    void rightButtonPaintsSecondColour();
    void dabNearAndOutsideEdge();
    void dabClippedBySelection();
    void previewLeavesImageAlone();

private:
    void pressKey(char key);
    void growTo(int size);

    std::optional<ToolFixture<BrushTool>> fixture;
    // The fixture's window, canvas and tool.
    MainWindow* window = nullptr;
    Canvas* canvas = nullptr;
    BrushTool* tool = nullptr;
};

void TestBrushTool::init()
{
    fixture.emplace(canvasSize);
    QVERIFY(fixture->isReady());
    window = fixture->window();
    canvas = fixture->canvas();
    tool = fixture->tool();
    window->setDrawColor(Qt::black);
}

void TestBrushTool::cleanup()
{
    fixture.reset();
}

void TestBrushTool::pressKey(char key)
{
    QTest::keyClick(canvas, key);
}

void TestBrushTool::growTo(int size)
{
    for (int i = 0; i < 30 && tool->size() < size; ++i)
        pressKey(']');
    QCOMPARE(tool->size(), size);
}

void TestBrushTool::activation()
{
    QCOMPARE(canvas->cursorDepth(), 1);
    QCOMPARE(canvas->cursor().shape(), Qt::BlankCursor);
    QCOMPARE(window->statusBar()->currentMessage(), QString("Resize brush with [ and ]"));

    canvas->popTool();
    QCOMPARE(canvas->cursorDepth(), 0);
    QCOMPARE(window->statusBar()->currentMessage(), QString());

    // A second activation pushes the pointer again: the stack stays balanced.
    canvas->pushTool(tool);
    QCOMPARE(canvas->cursorDepth(), 1);
}

void TestBrushTool::sizeKeys_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("up from 15") << ']' << 15
                                << QList<int>{20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100, 125,
                                              150, 175, 200, 250, 256, 256};
    QList<int> down{206, 156, 131, 106, 81, 71, 61, 51, 41, 36, 31, 26, 21, 16, 11};
    for (int s = 10; s >= 1; --s)
        down << s;
    down << 1;
    QTest::newRow("down from 256") << '[' << 256 << down;
}

void TestBrushTool::sizeKeys()
{
    QFETCH(char, key);
    QFETCH(int, start);
    QFETCH(QList<int>, sizes);
    growTo(start);
    QList<int> seen;
    for (int i = 0; i < sizes.size(); ++i) {
        pressKey(key);
        seen << tool->size();
    }
    QCOMPARE(seen, sizes);
    QCOMPARE(tool->opacity(), 100); // "[" and "]" are not numbers
}

void TestBrushTool::resizeSteps_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("3 up at 10") << 10 << 3 << 13;
    QTest::newRow("3 down at 2") << 2 << -3 << 1;
    QTest::newRow("2 up at 200") << 200 << 2 << 256;
    QTest::newRow("2 down at 15") << 15 << -2 << 13;
    QTest::newRow("2 up at 15") << 15 << 2 << 25;
    QTest::newRow("0 at 50") << 50 << 0 << 50;
}

void TestBrushTool::resizeSteps()
{
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, expected);
    if (start > tool->size())
        growTo(start);
    while (tool->size() > start)
        tool->resize(-1);
    QCOMPARE(tool->size(), start);
    tool->resize(steps);
    QCOMPARE(tool->size(), expected);
}

void TestBrushTool::opacityKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("opacity");
    QTest::newRow("1") << "1" << 10;
    QTest::newRow("9") << "9" << 90;
    QTest::newRow("5 then a letter") << "5x" << 50;
    QTest::newRow("3 then a bracket") << "3]" << 30;
    QTest::newRow("letter only") << "q" << 100;
    QTest::newRow("3 then 0: full opacity again") << "30" << 100;
}

void TestBrushTool::opacityKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, opacity);
    for (QChar c : keys)
        pressKey(c.toLatin1());
    QCOMPARE(tool->opacity(), opacity);
}

void TestBrushTool::strokeDabs_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("size");
    QTest::addColumn<char>("opacityKey");
    QTest::addColumn<int>("opacity");
    QTest::newRow("black 15 at 100 %") << QColor(Qt::black) << 15 << 'x' << 100;
    QTest::newRow("red 15 at 50 %") << QColor(Qt::red) << 15 << '5' << 50;
    QTest::newRow("translucent blue 15") << QColor(0, 0, 255, 100) << 15 << 'x' << 100;
    QTest::newRow("green 100 at 30 %") << QColor(0, 160, 0) << 100 << '3' << 30;
}

// A press, moves with the button held and a release: one undo step, one dab at
// every reported position (overlaps compose), nothing in between.
void TestBrushTool::strokeDabs()
{
    QFETCH(QColor, colour);
    QFETCH(int, size);
    QFETCH(char, opacityKey);
    QFETCH(int, opacity);
    window->setDrawColor(colour);
    growTo(size);
    pressKey(opacityKey);
    QCOMPARE(tool->opacity(), opacity);

    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();
    QImage expected = before.copy();
    const QList<QPoint> path{{300, 300}, {310, 305}, {330, 310}, {420, 350}, {421, 351}, {600, 500}};

    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, path.first());
    paint_expected_dab(expected, canvas->widgetToImage(path.first()), colour, size, opacity);
    for (int i = 1; i < path.size(); ++i) {
        QTest::mouseMove(canvas, path[i]);
        paint_expected_dab(expected, canvas->widgetToImage(path[i]), colour, size, opacity);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, path.last());

    QVERIFY(!testutil::imageDifference(canvas->image(), before).isEmpty());
    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(canvas->undoCount(), undos + 1);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), before);
}

void TestBrushTool::strokeWithoutPressHasItsOwnUndoStep_data()
{
    QTest::addColumn<bool>("space"); // else another tool takes the press
    QTest::newRow("space released with the button held") << true;
    QTest::newRow("press taken by another tool") << false;
}

// The brush comes on top while the button is already down: the paint it then
// lays down is a stroke of its own, undone in one step, and it drops the redo
// list, so that a redo cannot bring an older picture back over it.
void TestBrushTool::strokeWithoutPressHasItsOwnUndoStep()
{
    QFETCH(bool, space);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    canvas->undo();
    QCOMPARE(canvas->redoCount(), 1);
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();

    Tool other;
    if (space)
        QTest::keyPress(canvas, Qt::Key_Space);
    else
        canvas->pushTool(&other);
    QVERIFY(canvas->tool() != tool);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    if (space)
        QTest::keyRelease(canvas, Qt::Key_Space);
    else
        canvas->popTool();
    QCOMPARE(canvas->tool(), tool);
    QImage expected = before.copy();
    for (const QPoint& p : {QPoint(500, 400), QPoint(520, 410), QPoint(540, 420)}) {
        QTest::mouseMove(canvas, p);
        paint_expected_dab(expected, canvas->widgetToImage(p), Qt::black, 15, 100);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(540, 420));

    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(canvas->undoCount(), undos + 1);
    QCOMPARE(canvas->redoCount(), 0);
    canvas->redo();
    COMPARE_IMAGES(canvas->image(), expected);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), before);
}

// The stamp kept between dabs must follow every change of colour and size.
void TestBrushTool::stampFollowsColourAndSize()
{
    QImage expected = canvas->image().copy();
    const QPoint a(250, 250), b(400, 300), c(550, 350);

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, a);
    paint_expected_dab(expected, canvas->widgetToImage(a), Qt::black, 15, 100);

    window->setDrawColor(QColor(255, 128, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, b);
    paint_expected_dab(expected, canvas->widgetToImage(b), QColor(255, 128, 0), 15, 100);

    pressKey(']');
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, c);
    paint_expected_dab(expected, canvas->widgetToImage(c), QColor(255, 128, 0), 20, 100);

    COMPARE_IMAGES(canvas->image(), expected);
}

// The right button paints the second colour as one step; the middle one
// paints nothing.
void TestBrushTool::rightButtonPaintsSecondColour()
{
    window->setSecondColor(QColor(0, 160, 255));
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();
    QTest::mousePress(canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(400, 400));
    QTest::mouseMove(canvas, QPoint(420, 410));
    QTest::mouseRelease(canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(420, 410));
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undos);

    QImage expected = before.copy();
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, QPoint(400, 400));
    paint_expected_dab(expected, canvas->widgetToImage(QPoint(400, 400)), QColor(0, 160, 255), tool->size(), 100);
    QTest::mouseMove(canvas, QPoint(420, 410));
    paint_expected_dab(expected, canvas->widgetToImage(QPoint(420, 410)), QColor(0, 160, 255), tool->size(), 100);
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, QPoint(420, 410));
    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(canvas->undoCount(), undos + 1);
}

void TestBrushTool::dabNearAndOutsideEdge()
{
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();

    // Over the grey border, well away from the image: a snapshot, no paint.
    const QPoint outside(20, 20);
    QVERIFY(canvas->widgetToImage(outside).x() < -tool->size());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(canvas->undoCount(), undos + 1);
    COMPARE_IMAGES(canvas->image(), before);

    // Over the image's top-left corner: the part of the mushroom inside it.
    const QPoint corner = canvas->imageToWidget(3, 2).toPoint();
    QImage expected = before.copy();
    paint_expected_dab(expected, canvas->widgetToImage(corner), Qt::black, 15, 100);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, corner);
    QVERIFY(!testutil::imageDifference(canvas->image(), before).isEmpty());
    COMPARE_IMAGES(canvas->image(), expected);
}

void TestBrushTool::dabClippedBySelection()
{
    const QRect selected(300, 200, 100, 80);
    canvas->mask().fill(Qt::color0);
    select_rect(canvas, selected);
    QVERIFY(!canvas->isMaskEmpty());

    growTo(50);
    const QImage before = canvas->image().copy();
    // Centred on the selection's top-left corner: three quarters of it fall outside.
    const QPoint at = canvas->imageToWidget(selected.topLeft()).toPoint();
    QImage unclipped = before.copy();
    paint_expected_dab(unclipped, canvas->widgetToImage(at), Qt::black, 50, 100);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);

    QImage expected = before.copy();
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(selected.topLeft(), unclipped.copy(selected));
    }
    QVERIFY(!testutil::imageDifference(unclipped, expected).isEmpty()); // the clip matters
    COMPARE_IMAGES(canvas->image(), expected);
}

// The preview inverts the widget under the pointer and never touches the image.
void TestBrushTool::previewLeavesImageAlone()
{
    window->setDrawColor(Qt::red);
    pressKey('5');
    const QImage before = canvas->image().copy();
    const QPoint at(500, 400);
    // A move without a button (QTest::mouseMove sends those only with one held).
    send_mouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    const QImage shown = canvas->grab().toImage();
    COMPARE_IMAGES(canvas->image(), before);

    // White image, white stamp, difference: black at the pointer, whatever the
    // colour and opacity; white well away from it.
    QCOMPARE(QColor(shown.pixel(at)), QColor(Qt::black));
    QCOMPARE(QColor(shown.pixel(at + QPoint(60, 0))), QColor(Qt::white));
}

QTEST_MAIN(TestBrushTool)
#include "tst_tools_brush.moc"
