#include "bumpfilter.h"
#include "canvas.h"
#include "canvasfixture.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "mainwindow.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "robustness.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// Every tool and every filter on images and selections at the edges of what
// the program meets: one-pixel images, one-pixel rows and columns, fully
// transparent images; empty, full, one-pixel and scattered selections; views
// far narrower than one image pixel and far wider than the image. Each
// operation must leave a valid premultiplied image of the same size, a mask
// of the image's size, the history it promises, an unchanged outside of the
// selection, a balanced cursor stack, and a canvas that still repaints.

namespace {

enum class MaskShape { Empty, Full, OnePixel, Scattered };

// The selection as a MonoLSB picture of the image's size (bit 1 = color1).
QImage selection_picture(const QSize& size, MaskShape kind)
{
    QImage bits(size, QImage::Format_MonoLSB);
    bits.setColor(0, QColor(Qt::white).rgb());
    bits.setColor(1, QColor(Qt::black).rgb());
    bits.fill(kind == MaskShape::Full ? 1 : 0);
    if (kind == MaskShape::OnePixel)
        bits.setPixel(size.width() / 2, size.height() / 2, 1);
    if (kind == MaskShape::Scattered) {
        quint32 state = 12345;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                state = state * 1103515245u + 12345u;
                bits.setPixel(x, y, (state >> 16) & 1);
            }
    }
    return bits;
}

// Positions far outside the widget are kept within what a pointer can report.
QPoint widget_point(const QPointF& p)
{
    const double limit = 100000;
    return QPoint(int(qBound(-limit, p.x(), limit)), int(qBound(-limit, p.y(), limit)));
}

} // namespace

class TestDegenerate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tools_data();
    void tools();
    void filters_data();
    void filters();

private:
    void addRows();
    // Installs the row's image, selection and zoom; false on failure.
    bool install();
    void restoreSelection();
    // The state every operation must leave; empty when it does. `snapshots`
    // is the number of undo steps the operation records.
    QString check(int snapshots);
    // Runs `operation` and fails the test with `name` and the first problem.
    bool step(const char* name, int snapshots, const std::function<void()>& operation);
    std::vector<QPoint> probePoints() const;
    void chooseTool(Qt::Key letter);
    void click(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void drag(const std::vector<QPoint>& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    Canvas* canvas = nullptr;
    MaskShape selection = MaskShape::Empty;
    QSize imageSize;
    // The state before the running operation.
    QImage before;
    std::vector<uchar> selectedBefore;
    int undoBefore = 0;
};

void TestDegenerate::initTestCase()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestDegenerate::cleanupTestCase()
{
    fixture.reset();
}

void TestDegenerate::addRows()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("zoomSteps");

    struct Picture { const char* name; QImage image; };
    const Picture pictures[] = {
        {"1x1", filtertest::noiseImage(1, 1, 7, true)},
        {"1x130", filtertest::noiseImage(1, 130, 8, true)},
        {"130x1", filtertest::noiseImage(130, 1, 9, true)},
        {"2x2", filtertest::noiseImage(2, 2, 10, true)},
        {"transparent 70x3", filtertest::filled(70, 3, 0)},
    };
    struct Mask { const char* name; MaskShape kind; };
    const Mask masks[] = {
        {"empty selection", MaskShape::Empty},
        {"full selection", MaskShape::Full},
        {"one-pixel selection", MaskShape::OnePixel},
        {"scattered selection", MaskShape::Scattered},
    };
    // From a view some 650 pixels wide, Ctrl+= 17 times makes it 2/3 of an
    // image pixel wide (painted as one pixel stretched over the widget), 24
    // times about 1/30, and 400 times as narrow as doubles can resolve
    // around the image's centre (some 10^-14); Ctrl+- 16 times makes it some
    // 400000 image pixels wide and 70 times some 10^15, beyond any int.
    struct Zoom { const char* name; int steps; };
    const Zoom zooms[] = {
        {"1:1", 0},
        {"one pixel over the widget", 17},
        {"view narrower than a pixel", 24},
        {"view as narrow as doubles allow", 400},
        {"view wider than 100000 pixels", -16},
        {"view 1e15 pixels wide", -70},
    };
    for (const Picture& picture : pictures)
        for (const Mask& mask : masks)
            for (const Zoom& zoom : zooms)
                QTest::addRow("%s, %s, %s", picture.name, mask.name, zoom.name)
                    << picture.image << int(mask.kind) << zoom.steps;
}

bool TestDegenerate::install()
{
    QFETCH(QImage, image);
    QFETCH(int, selection);
    QFETCH(int, zoomSteps);
    if (window->canvas())
        window->canvas()->setChanged(false);
    window->setCanvas(new Canvas(image));
    window->setFilename(QString("")); // as File, New names a document
    canvas = window->canvas();
    QCoreApplication::processEvents(); // the view reset queued by setCanvas
    imageSize = image.size();
    this->selection = MaskShape(selection);
    restoreSelection();
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        windowdriver::press(window, zoomSteps > 0 ? Qt::Key_Equal : Qt::Key_Minus,
                            Qt::ControlModifier);
    const double width = canvas->viewRect().width();
    if (zoomSteps > 0 && !(width < 1)) {
        qWarning("view %g image pixels wide after zooming in", width);
        return false;
    }
    if (zoomSteps < 0 && !(width > 100000)) {
        qWarning("view %g image pixels wide after zooming out", width);
        return false;
    }
    return true;
}

void TestDegenerate::restoreSelection()
{
    canvas->mask() = QBitmap::fromImage(selection_picture(imageSize, selection));
    canvas->updateMaskStuff();
}

QString TestDegenerate::check(int snapshots)
{
    const QImage& image = canvas->image();
    if (image.size() != imageSize)
        return QString("image is %1x%2").arg(image.width()).arg(image.height());
    QString problem = robustness::invalidPremultiplied(image);
    if (!problem.isEmpty())
        return problem;
    if (canvas->mask().size() != imageSize)
        return QString("mask is %1x%2").arg(canvas->mask().width()).arg(canvas->mask().height());
    problem = robustness::changedOutsideSelection(image, before, selectedBefore);
    if (!problem.isEmpty())
        return problem;
    if (snapshots == 0) {
        problem = testutil::imageDifference(image, before);
        if (!problem.isEmpty())
            return "the image changed: " + problem;
    }
    const int undoExpected = std::min(undoBefore + snapshots, 20);
    if (canvas->undoCount() != undoExpected)
        return QString("%1 undo steps, expected %2").arg(canvas->undoCount()).arg(undoExpected);
    if (snapshots > 0 && canvas->redoCount() != 0)
        return QString("%1 redo steps after an edit").arg(canvas->redoCount());
    const int depth = robustness::cursorPushes(window, canvas->tool());
    if (canvas->cursorDepth() != depth)
        return QString("cursor stack %1 deep, expected %2").arg(canvas->cursorDepth()).arg(depth);
    const QRectF view = canvas->viewRect();
    if (!std::isfinite(view.x()) || !std::isfinite(view.y()) || !std::isfinite(view.width())
        || !std::isfinite(view.height()))
        return QStringLiteral("the view is not finite");
    // A full repaint at this zoom, with the tool's overlay and the ants.
    const QPixmap frame = canvas->grab();
    if (frame.isNull() || frame.size() != canvas->size())
        return QStringLiteral("the canvas did not repaint");
    const QBitmap& outline = canvas->outline();
    if (!outline.isNull() && outline.size() != canvas->size())
        return QString("outline is %1x%2").arg(outline.width()).arg(outline.height());
    if (canvas->isMaskEmpty() && robustness::anySet(robustness::maskBits(outline)))
        return QStringLiteral("an empty selection has an outline");
    return QString();
}

bool TestDegenerate::step(const char* name, int snapshots, const std::function<void()>& operation)
{
    restoreSelection();
    before = canvas->image().copy();
    selectedBefore = robustness::maskBits(canvas->mask());
    undoBefore = canvas->undoCount();
    operation();
    QCoreApplication::processEvents();
    const QString problem = check(snapshots);
    if (problem.isEmpty())
        return true;
    QTest::qFail(qPrintable(QString("%1: %2").arg(name, problem)), __FILE__, __LINE__);
    return false;
}

// The widget's centre and corners, and where the image's corners and centre
// are shown (far outside the widget when zoomed in).
std::vector<QPoint> TestDegenerate::probePoints() const
{
    const QRect r = canvas->rect();
    const int w = imageSize.width();
    const int h = imageSize.height();
    return {r.center(),
            r.topLeft(),
            r.bottomRight(),
            widget_point(canvas->imageToWidget(0, 0)),
            widget_point(canvas->imageToWidget(w, h)),
            widget_point(canvas->imageToWidget(w - 1, 0)),
            widget_point(canvas->imageToWidget(w / 2, h / 2))};
}

void TestDegenerate::chooseTool(Qt::Key letter)
{
    windowdriver::press(window, letter);
}

void TestDegenerate::click(const QPoint& pos, Qt::KeyboardModifiers modifiers)
{
    send_mouse(canvas, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
    send_mouse(canvas, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
}

void TestDegenerate::drag(const std::vector<QPoint>& path, Qt::KeyboardModifiers modifiers)
{
    send_mouse(canvas, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton, modifiers);
    for (const QPoint& p : path)
        send_mouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
    send_mouse(canvas, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton, modifiers);
}

void TestDegenerate::tools_data()
{
    addRows();
}

void TestDegenerate::tools()
{
    QFETCH(int, zoomSteps);
    QVERIFY(install());
    const std::vector<QPoint> points = probePoints();
    const int clicks = int(points.size());

    chooseTool(Qt::Key_B);
    QCOMPARE(canvas->tool(), window->toolNamed("brush"));
    if (!step("brush dabs", clicks, [&] { for (const QPoint& p : points) click(p); }))
        return;
    // At 1:1 the dab at the image's centre reaches a selected pixel.
    if (zoomSteps == 0)
        QVERIFY(testutil::imageDifference(canvas->image(), before) != QString());
    if (!step("brush stroke", 1, [&] { drag(points); }))
        return;
    // The largest brush and a translucent dab.
    for (int i = 0; i < 30; ++i)
        windowdriver::press(window, Qt::Key_BracketRight);
    windowdriver::press(window, Qt::Key_3);
    if (!step("large translucent brush stroke", 1, [&] { drag(points); }))
        return;
    for (int i = 0; i < 30; ++i)
        windowdriver::press(window, Qt::Key_BracketLeft);
    windowdriver::press(window, Qt::Key_9);
    if (!step("smallest brush dabs", clicks, [&] { for (const QPoint& p : points) click(p); }))
        return;

    chooseTool(Qt::Key_T);
    QCOMPARE(canvas->tool(), window->toolNamed("text"));
    if (!step("text stamps", clicks, [&] { for (const QPoint& p : points) click(p); }))
        return;

    chooseTool(Qt::Key_I);
    QCOMPARE(canvas->tool(), window->toolNamed("eyedropper"));
    window->setDrawColor(QColor(1, 2, 3));
    if (!step("eyedropper picks", 0, [&] { for (const QPoint& p : points) click(p); }))
        return;
    QCOMPARE(window->drawColor().alpha(), 255);
    if (zoomSteps == 0)
        QVERIFY(window->drawColor() != QColor(1, 2, 3));

    // Selection tools change the mask; the image and the history stay.
    chooseTool(Qt::Key_M);
    QCOMPARE(canvas->tool(), window->toolNamed("marquee"));
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::AltModifier)}) {
        if (!step("marquee drags", 0, [&] {
                drag({points[3], points[4]}, modifiers);
                drag({points[1], points[2]}, modifiers);
                drag({points[0], points[5]}, modifiers);
                click(points[0], modifiers);
            }))
            return;
    }

    chooseTool(Qt::Key_L);
    QCOMPARE(canvas->tool(), window->toolNamed("lasso"));
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::AltModifier)}) {
        if (!step("lasso paths", 0, [&] {
                drag(points, modifiers);
                drag({points[0], points[1]}, modifiers);
                click(points[6], modifiers);
            }))
            return;
    }

    chooseTool(Qt::Key_W);
    QCOMPARE(canvas->tool(), window->toolNamed("wand"));
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::AltModifier)}) {
        if (!step("wand clicks", 0, [&] { for (const QPoint& p : points) click(p, modifiers); }))
            return;
    }
    for (int i = 0; i < 70; ++i)
        windowdriver::press(window, Qt::Key_BracketLeft);
    if (!step("wand clicks at tolerance 0", 0, [&] { for (const QPoint& p : points) click(p); }))
        return;
    if (zoomSteps == 0)
        QVERIFY(!canvas->isMaskEmpty()); // the last click, at the image's centre

    // Panning with the space bar held, over the wand.
    if (!step("scroll drag", 0, [&] {
            QTest::keyPress(window, Qt::Key_Space);
            drag({points[0], points[0] + QPoint(10, 5), points[1], points[0]});
            QTest::keyRelease(window, Qt::Key_Space);
        }))
        return;
    QCOMPARE(canvas->tool(), window->toolNamed("wand"));

    chooseTool(Qt::Key_V);
    QCOMPARE(canvas->tool(), window->toolNamed("move"));
    step("move tool", 0, [&] {
        drag(points);
        windowdriver::press(window, Qt::Key_Left);
        windowdriver::press(window, Qt::Key_Down);
    });
}

void TestDegenerate::filters_data()
{
    addRows();
}

void TestDegenerate::filters()
{
    QVERIFY(install());
    // With the remembered parameters, as Filters > Last runs them.
    MorlelateFilter morlelate(window);
    MorlifyFilter morlify(window);
    BumpFilter bump(window);
    MorlonimateFilter morlonimate(window);
    FilterRunner runner(window, window);

    if (!step("invert (Ctrl+I)", 1, [&] { windowdriver::press(window, Qt::Key_I, Qt::ControlModifier); }))
        return;
    if (!step("Last after invert (Ctrl+F)", 1,
              [&] { windowdriver::press(window, Qt::Key_F, Qt::ControlModifier); }))
        return;
    if (!step("mosaic", 1, [&] { runner.repeat(&morlelate, canvas); }))
        return;
    if (!step("colour boost", 1, [&] { runner.repeat(&morlify, canvas); }))
        return;
    if (!step("relief", 1, [&] { runner.repeat(&bump, canvas); }))
        return;
    if (!step("tile", 1, [&] { runner.repeat(&morlonimate, canvas); }))
        return;
    // Each filter once more over its own result, then the history back and forth.
    if (!step("all filters again", 5, [&] {
            windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
            runner.repeat(&morlelate, canvas);
            runner.repeat(&morlify, canvas);
            runner.repeat(&bump, canvas);
            runner.repeat(&morlonimate, canvas);
        }))
        return;
    const QImage edited = canvas->image().copy();
    for (int i = 0; i < 25; ++i)
        windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(canvas->undoCount(), 0);
    QCOMPARE(canvas->redoCount(), 12);
    QVERIFY(robustness::invalidPremultiplied(canvas->image()).isEmpty());
    for (int i = 0; i < 25; ++i)
        windowdriver::press(window, Qt::Key_R, Qt::ControlModifier);
    COMPARE_IMAGES(canvas->image(), edited);
    QCOMPARE(canvas->undoCount(), 12);
}

QTEST_MAIN(TestDegenerate)
#include "tst_robustness_degenerate.moc"
