/*
 * Checks how a canvas passes mouse and key input to the tool on top of its stack, and which keys
 * it keeps for moving its own view. A recording tool writes the calls it gets to a string list,
 * and the tests compare that list, the view rectangle and the cursor stack with worked-out values.
 * The later tests hold the space bar to bring the scroll tool on top and drag with it. Each tool
 * needs its log, and each canvas the tools pushed on it, for as long as it lives, so the tests
 * declare the log first, then the tools, then the fixture.
 */
#include "canvasfixture.h"
#include "scrolltool.h"
#include "testutil.h"
#include "tool.h"

#include <QKeyEvent>
#include <QtTest>

#include <cmath>

namespace {

// Writes every call it receives to a shared log and shows a cross while active.
class RecordingTool : public Tool
{
public:
    // Keeps only the pointer to the log, so several tools can share one list and the order of
    // calls between them shows. The list must outlive the tool.
    RecordingTool(const QString& name, QStringList* log)
        : name(name)
        , log(log)
    {
    }

    void mousePressEvent(const QPoint& w, const QPointF& i, Qt::MouseButton button,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override
    {
        record(QString("press %1 %2 %3 %4").arg(point(w, i)).arg(button).arg(buttons).arg(modifiers));
    }
    void mouseReleaseEvent(const QPoint& w, const QPointF& i, Qt::MouseButton button,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override
    {
        record(QString("release %1 %2 %3 %4").arg(point(w, i)).arg(button).arg(buttons).arg(modifiers));
    }
    void mouseMoveEvent(const QPoint& w, const QPointF& i, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) override
    {
        // Logs the position passed as arguments next to the one stored in the tool, which shows
        // that the stored one is already up to date when the move arrives.
        record(QString("move %1 %2 %3 stored %4").arg(point(w, i)).arg(buttons).arg(modifiers)
                   .arg(point(mousePos, imagePos)));
    }
    void keyPressEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override
    {
        // The key code is written in lower-case hex without a prefix, so Qt::Key_BracketRight
        // (0x5d) with the text "]" and no modifiers becomes "key 5d ']' 0".
        record(QString("key %1 '%2' %3").arg(key, 0, 16).arg(text).arg(modifiers));
    }
    void keyReleaseEvent(int key, const QString& text, Qt::KeyboardModifiers modifiers) override
    {
        record(QString("keyup %1 '%2' %3").arg(key, 0, 16).arg(text).arg(modifiers));
    }
    void activeEvent(bool active) override
    {
        // Still (or already) on top of the canvas it is told about.
        record(QString("active %1 top %2").arg(active).arg(canvas->tool() == this));
        // One push per activation and one pop per deactivation keep the canvas's cursor stack
        // balanced, and the depth checks below count on this. The canvas pointer is used in both
        // cases, so it has to be set before the tool is told it is active and cleared only after
        // it is told it is not.
        if (active)
            canvas->pushCursor(Qt::CrossCursor);
        else
            canvas->popCursor();
    }

    // Null once the tool has been deactivated, which the tests use to see that a tool keeps no
    // pointer to a canvas it has left or that is gone.
    Canvas* current() const { return activeCanvas(); }
    QPoint storedPos() const { return mousePos; }
    QPointF storedImagePos() const { return imagePos; }

    // Writes the widget position, then the image position, as in "(61,32)=(11,7)". Whole image
    // coordinates print without decimals, so expected strings can be typed by hand.
    static QString point(const QPoint& w, const QPointF& i)
    {
        return QString("(%1,%2)=(%3,%4)").arg(w.x()).arg(w.y()).arg(i.x()).arg(i.y());
    }

private:
    // The name in front, as in "A active 1 top 1", tells the tools apart in a shared log.
    void record(const QString& entry) { log->append(name + " " + entry); }

    QString name;
    QStringList* log;
};

// Used instead of QTest::keyPress where the auto-repeat flag matters, since that cannot set it.
// The event is delivered before the call returns, so the log can be checked right after, and no
// extra events for the modifier keys are sent.
void send_key(Canvas* canvas, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
              const QString& text = QString(), bool autoRepeat = false)
{
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(canvas, &event);
}

// A widget without a cursor of its own reports the arrow here, which is how the tests recognise an
// empty cursor stack.
Qt::CursorShape shape(const Canvas* canvas)
{
    return canvas->cursor().shape();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a test from the slot of
// the same name ending in _data. The tests share no members: each builds its own log, tools and
// canvas, so they can be run one at a time.
class TestCanvasInput : public QObject
{
    Q_OBJECT

private slots:
    void pushAndPopOrder();
    void positionsAfterActivation();
    void mouseEventsReachTheTool();
    void noToolDropsInput();
    void keyTable_data();
    void keyTable();
    void arrowStepIsTruncated();
    void spaceBarPushesScrollTool();
    void spaceAutoRepeatIgnored();
    void spaceWithoutTool();
    void toolChosenWhileSpaceHeld();
    void cursorStack();
    void destroyedCanvasDeactivatesTool();

    // From here on the scroll tool's own behaviour is tested. It is always brought up by holding
    // the space bar, never pushed directly.
    void scrollDragPans_data();
    void scrollDragPans();
    void scrollDragPansFrame();
    void scrollRightDragDoesNothing();
    void spaceReleasedMidDrag();
    void dragBegunBeforeActivation();
};

void TestCanvasInput::pushAndPopOrder()
{
    QStringList log;
    RecordingTool a("A", &log), b("B", &log);
    CanvasFixture f(QSize(200, 100));
    f.canvas->pushTool(&a);
    // "top 1" is part of the rule under test: a tool is already on top when told it is active and
    // still on top when told it is not. With two tools the old one is therefore told before the
    // stack changes and the new one after.
    QCOMPARE(log, QStringList{"A active 1 top 1"});
    QCOMPARE(a.current(), f.canvas);
    log.clear();
    f.canvas->pushTool(&b);
    QCOMPARE(log, (QStringList{"A active 0 top 1", "B active 1 top 1"}));
    QCOMPARE(a.current(), nullptr);
    QCOMPARE(f.canvas->tool(), &b);
    log.clear();
    f.canvas->popTool();
    QCOMPARE(log, (QStringList{"B active 0 top 1", "A active 1 top 1"}));
    QCOMPARE(b.current(), nullptr);
    QCOMPARE(f.canvas->tool(), &a);
    f.canvas->popTool();
    QVERIFY(!f.canvas->hasTool());
    QCOMPARE(f.canvas->tool(), nullptr);
    // Popping an empty stack must be harmless, as destroyedCanvasDeactivatesTool() also does it on
    // a fresh canvas.
    f.canvas->popTool(); // empty: nothing
    QVERIFY(!f.canvas->hasTool());
}

// The pointer position the canvas last saw reaches a tool that becomes
// active, and is refreshed after every view change.
void TestCanvasInput::positionsAfterActivation()
{
    QStringList log;
    RecordingTool a("A", &log), b("B", &log);
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    // Sent while the stack is empty, so the tool pushed next can only learn this position from the
    // canvas, not from a move of its own.
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(30, 40), Qt::NoButton, Qt::NoButton);
    QCOMPARE(f.canvas->lastMousePos(), QPoint(30, 40));
    f.canvas->pushTool(&a);
    QCOMPARE(a.storedPos(), QPoint(30, 40));
    QCOMPARE(a.storedImagePos(), f.canvas->widgetToImage(30, 40));
    f.canvas->pushTool(&b);
    // This move goes to B on top. A is paused and must get the new position when the pop makes it
    // active again.
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(50, 60), Qt::NoButton, Qt::NoButton);
    f.canvas->popTool();
    QCOMPARE(a.storedPos(), QPoint(50, 60));
    // At 1:1 the 100 x 50 image is centred in the 200 x 100 widget, so the view starts at (-50,
    // -25) and widget (50, 60) is image (0, 35).
    QCOMPARE(a.storedImagePos(), QPointF(0, 35));
    // Zooming keeps the centre: the view becomes (0, 0, 100, 50), and the pointer, which has not
    // moved, is now over (50 / 2, 60 / 2) = (25, 30).
    f.canvas->zoom(2);
    QCOMPARE(a.storedPos(), QPoint(50, 60));
    QCOMPARE(a.storedImagePos(), f.canvas->widgetToImage(50, 60));
    QCOMPARE(a.storedImagePos(), QPointF(25, 30));
}

void TestCanvasInput::mouseEventsReachTheTool()
{
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->pushTool(&a);
    log.clear();
    // A press without a move first: its own position, the stored one untouched
    // (where the window showed under the pointer, if it did).
    const QPoint stored = a.storedPos();
    // Guards the check after the press: if the stored position were (60, 30) already, it could not
    // show that a press leaves it alone.
    QVERIFY(stored != QPoint(60, 30));
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(60, 30), Qt::LeftButton, Qt::LeftButton,
               Qt::ShiftModifier);
    QCOMPARE(a.storedPos(), stored);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(61, 32), Qt::NoButton, Qt::LeftButton);
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(62, 33), Qt::LeftButton, Qt::NoButton);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(70, 10), Qt::NoButton, Qt::NoButton);
    // Image positions are the widget ones less (50, 25), so (70, 10) gives (20, -15), outside the
    // image and still delivered. The press has the left button both as the cause and among the
    // buttons held; the release has it only as the cause, with 0 held.
    QCOMPARE(log, (QStringList{
                      QString("A press (60,30)=(10,5) %1 %1 %2").arg(int(Qt::LeftButton)).arg(int(Qt::ShiftModifier)),
                      QString("A move (61,32)=(11,7) %1 0 stored (61,32)=(11,7)").arg(int(Qt::LeftButton)),
                      QString("A release (62,33)=(12,8) %1 0 0").arg(int(Qt::LeftButton)),
                      QString("A move (70,10)=(20,-15) 0 0 stored (70,10)=(20,-15)")}));
    QCOMPARE(f.canvas->lastMousePos(), QPoint(70, 10));
}

void TestCanvasInput::noToolDropsInput()
{
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(60, 30), Qt::LeftButton, Qt::LeftButton);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::LeftButton);
    // The canvas keeps track of the pointer even when there is no tool to tell.
    QCOMPARE(f.canvas->lastMousePos(), QPoint(10, 20));
    QTest::keyClick(f.canvas, Qt::Key_A);
    QTest::keyClick(f.canvas, Qt::Key_Left);
    // A changes nothing, while Left still works without a tool, since the canvas handles it
    // itself: -50 - 32 = -82.
    QCOMPARE(f.canvas->viewRect(), QRectF(-82, -25, 200, 100));
}

void TestCanvasInput::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRectF>("view");  // after the press, from (-50, -25, 200, 100)
    QTest::addColumn<bool>("passed");  // press passed to the tool
    const int ctrl = int(Qt::ControlModifier);
    const QRectF unchanged(-50, -25, 200, 100);
    // One step in or out is a factor of 1.5 about the image centre (50, 25). Zoomed in, the view
    // is 200 / 1.5 = 400 / 3 wide and starts half of that left of 50; zoomed out, it is 200 * 1.5
    // = 300 wide and starts at 50 - 150 = -100.
    const QRectF zoomedIn(50 - 200 / 3.0, 25 - 100 / 3.0, 400 / 3.0, 200 / 3.0);
    const QRectF zoomedOut(-100, -50, 300, 150);
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << zoomedIn << false;
    QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << ctrl << zoomedIn << false;
    QTest::newRow("Ctrl+Shift++") << int(Qt::Key_Plus) << (ctrl | int(Qt::ShiftModifier)) << zoomedIn << false;
    // Without Ctrl this key does nothing to the view, yet its press is still kept from the tool.
    // The same holds for the minus key below.
    QTest::newRow("= alone") << int(Qt::Key_Equal) << 0 << unchanged << false;
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl << zoomedOut << false;
    QTest::newRow("- alone") << int(Qt::Key_Minus) << 0 << unchanged << false;
    QTest::newRow("0 alone goes to the tool") << int(Qt::Key_0) << 0 << unchanged << true;
    // s = 16 * 200 / 100 = 32
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << QRectF(-82, -25, 200, 100) << false;
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QRectF(-82, -25, 200, 100) << false;
    // Modifiers do not change the step: -50 + 32 = -18. Up and Down move by the same 32, from -25
    // to -57 and to 7.
    QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << ctrl << QRectF(-18, -25, 200, 100) << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << QRectF(-50, -57, 200, 100) << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QRectF(-50, 7, 200, 100) << false;
    QTest::newRow("other key") << int(Qt::Key_B) << 0 << unchanged << true;
    QTest::newRow("Ctrl+other key") << int(Qt::Key_1) << ctrl << unchanged << true;
}

// Presses the view keys consume, every release but the space bar's goes to
// the tool.
void TestCanvasInput::keyTable()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QRectF, view);
    QFETCH(bool, passed);
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->pushTool(&a);
    log.clear();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // The spaces on both sides make the filters below match a whole key code, and keep "A key"
    // from matching "A keyup" entries. Filtering is needed because QTest also sends events for the
    // modifier keys, so the log may hold more than the key under test.
    const QString code = QString(" %1 ").arg(key, 0, 16);
    // The modifier keys themselves are other keys and reach the tool.
    QTest::keyPress(f.canvas, Qt::Key(key), mods);
    // Compared with a tolerance because the zoomed rectangles hold thirds, which the canvas may
    // round differently from the table.
    QVERIFY(std::abs(f.canvas->viewRect().x() - view.x()) < 1e-9);
    QVERIFY(std::abs(f.canvas->viewRect().y() - view.y()) < 1e-9);
    QVERIFY(std::abs(f.canvas->viewRect().width() - view.width()) < 1e-9);
    QVERIFY(std::abs(f.canvas->viewRect().height() - view.height()) < 1e-9);
    QCOMPARE(log.filter("A key" + code).size(), passed ? 1 : 0);
    QTest::keyRelease(f.canvas, Qt::Key(key), mods);
    QCOMPARE(log.filter("A keyup" + code).size(), 1);

    // Ctrl+0 returns to 1:1 centred from wherever the view is.
    f.canvas->zoom(1.5);
    // Moves the view off centre as well as off scale, so that the key has to restore both.
    f.canvas->translate(QPointF(7.5, 3));
    QTest::keyClick(f.canvas, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.canvas->viewRect(), QRectF(-50, -25, 200, 100));
}

void TestCanvasInput::arrowStepIsTruncated()
{
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->zoom(3);
    // s = 16 * (200 / 3) / 100 = 10.67: the view moves by 10.
    const QRectF before = f.canvas->viewRect();
    QTest::keyClick(f.canvas, Qt::Key_Right);
    QCOMPARE(f.canvas->viewRect().x(), before.x() + 10);
    QTest::keyClick(f.canvas, Qt::Key_Up);
    // Up moves by the same truncated step, 10 and not 11.
    QCOMPARE(f.canvas->viewRect().y(), before.y() - 10);
    // Less than a sixteenth of the image width in view: no movement at all.
    f.canvas->zoom(20);
    const QRectF close = f.canvas->viewRect();
    QTest::keyClick(f.canvas, Qt::Key_Left);
    QTest::keyClick(f.canvas, Qt::Key_Down);
    QCOMPARE(f.canvas->viewRect(), close);
}

void TestCanvasInput::spaceBarPushesScrollTool()
{
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(200, 100));
    f.canvas->pushTool(&a);
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
    log.clear();
    QTest::keyPress(f.canvas, Qt::Key_Space);
    QVERIFY(dynamic_cast<ScrollTool*>(f.canvas->tool()));
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
    // The depth stays 1 because A took its cross off when it was paused and the scroll tool put
    // its open hand on.
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->tool(), &a);
    QCOMPARE(log, (QStringList{"A active 0 top 1", "A active 1 top 1"}));
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
    QCOMPARE(f.canvas->cursorDepth(), 1);
}

void TestCanvasInput::spaceAutoRepeatIgnored()
{
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(200, 100));
    f.canvas->pushTool(&a);
    log.clear();
    send_key(f.canvas, QEvent::KeyPress, Qt::Key_Space, {}, " ");
    // A held key arrives as pairs of release and press marked as repeats. If such a release
    // counted, the scroll tool would go and come back with each pair and A would log extra
    // activations.
    for (int i = 0; i < 5; ++i) {
        send_key(f.canvas, QEvent::KeyRelease, Qt::Key_Space, {}, " ", true);
        send_key(f.canvas, QEvent::KeyPress, Qt::Key_Space, {}, " ", true);
    }
    QVERIFY(dynamic_cast<ScrollTool*>(f.canvas->tool()));
    QCOMPARE(log, QStringList{"A active 0 top 1"});
    send_key(f.canvas, QEvent::KeyRelease, Qt::Key_Space, {}, " ");
    QCOMPARE(f.canvas->tool(), &a);
    QCOMPARE(log, (QStringList{"A active 0 top 1", "A active 1 top 1"}));
    // Other keys pass their repeats on.
    log.clear();
    send_key(f.canvas, QEvent::KeyPress, Qt::Key_BracketRight, {}, "]", true);
    QCOMPARE(log, QStringList{"A key 5d ']' 0"});
}

void TestCanvasInput::spaceWithoutTool()
{
    CanvasFixture f(QSize(200, 100));
    QTest::keyPress(f.canvas, Qt::Key_Space);
    QVERIFY(dynamic_cast<ScrollTool*>(f.canvas->tool()));
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    // The release must take the scroll tool off even when nothing lies beneath it, leaving both
    // stacks empty.
    QVERIFY(!f.canvas->hasTool());
    QCOMPARE(f.canvas->cursorDepth(), 0);
    QCOMPARE(shape(f.canvas), Qt::ArrowCursor);
}

// The tool bar pops the top and pushes: the space release then finds another
// tool on top and leaves the stack alone.
void TestCanvasInput::toolChosenWhileSpaceHeld()
{
    QStringList log;
    RecordingTool a("A", &log), b("B", &log);
    CanvasFixture f(QSize(200, 100));
    f.canvas->pushTool(&a);
    QTest::keyPress(f.canvas, Qt::Key_Space);
    // Takes the scroll tool off while the key is still down, so A is active for a moment before B
    // covers it.
    f.canvas->popTool();
    f.canvas->pushTool(&b);
    log.clear();
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->tool(), &b);
    // Empty means two things: B was not deactivated, and the space release was not passed on to it
    // as a key.
    QVERIFY(log.isEmpty());
    QCOMPARE(f.canvas->cursorDepth(), 1);
    f.canvas->popTool();
    QCOMPARE(f.canvas->tool(), &a);
    QCOMPARE(f.canvas->cursorDepth(), 1);
}

void TestCanvasInput::cursorStack()
{
    CanvasFixture f(QSize(200, 100));
    // Extra pops must not take the depth below 0, here and again at the end.
    f.canvas->popCursor(); // empty: ignored
    QCOMPARE(f.canvas->cursorDepth(), 0);
    f.canvas->pushCursor(Qt::CrossCursor);
    f.canvas->pushCursor(Qt::IBeamCursor);
    QCOMPARE(shape(f.canvas), Qt::IBeamCursor);
    f.canvas->popCursor();
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
    f.canvas->popCursor();
    QCOMPARE(shape(f.canvas), Qt::ArrowCursor);
    f.canvas->popCursor();
    QCOMPARE(f.canvas->cursorDepth(), 0);
    QCOMPARE(shape(f.canvas), Qt::ArrowCursor);
}

// Closing a document while a tool is active, even with the space bar held:
// the tool is told first and holds no canvas afterwards; a later canvas can
// use it.
void TestCanvasInput::destroyedCanvasDeactivatesTool()
{
    QStringList log;
    RecordingTool a("A", &log);
    {
        CanvasFixture f(QSize(200, 100));
        f.canvas->pushTool(&a);
        log.clear();
        // The canvas is deleted while A is active. The "top 1" in the log shows that the canvas
        // still answers calls when it tells the tool.
        delete f.canvas;
        QCOMPARE(log, QStringList{"A active 0 top 1"});
        QCOMPARE(a.current(), nullptr);
    }
    {
        CanvasFixture f(QSize(200, 100));
        f.canvas->pushTool(&a);
        QTest::keyPress(f.canvas, Qt::Key_Space);
        log.clear();
        delete f.canvas;
        QVERIFY(log.isEmpty()); // already paused under the scroll tool
        QCOMPARE(a.current(), nullptr);
    }
    CanvasFixture f(QSize(200, 100), filled_image(QSize(100, 50), 0xffffffff));
    // The stack is empty here, so this does nothing; the tool can then be pushed on the new canvas
    // as if it had never been used.
    f.canvas->popTool();
    f.canvas->pushTool(&a);
    QCOMPARE(a.current(), f.canvas);
    log.clear();
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(50, 25), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(log.size(), 1);
    // The press at (50, 25) falls on the image's top left corner, since the view starts at (-50,
    // -25).
    QVERIFY(log.first().startsWith("A press (50,25)=(0,0)"));
}

void TestCanvasInput::scrollDragPans_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("zoomed in 2.25x") << 2.25;
    // A factor below 1 checks that the drag is converted with the scale of the view: 10 screen
    // pixels are 15 image pixels here, but about 4.44 at 2.25x.
    QTest::newRow("zoomed out 2/3") << 2.0 / 3.0;
}

// The image follows the pointer: an image point moves by the drag's distance
// on the screen, in steps.
void TestCanvasInput::scrollDragPans()
{
    QFETCH(double, factor);
    CanvasFixture f(QSize(300, 200), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->zoom(factor);
    QTest::keyPress(f.canvas, Qt::Key_Space);
    const QPointF before = f.canvas->imageToWidget(0, 0);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    // A move with no button held must not pan.
    QCOMPARE(f.canvas->imageToWidget(0, 0), before);
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(shape(f.canvas), Qt::ClosedHandCursor);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(104, 101), Qt::NoButton, Qt::LeftButton);
    // The steps are (4, 1) and (6, 4), together (10, 5). Measuring each one from the press instead
    // of from the last position would give (14, 6).
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(110, 105), Qt::NoButton, Qt::LeftButton);
    const QPointF after = f.canvas->imageToWidget(0, 0);
    QVERIFY2(std::abs(after.x() - before.x() - 10) < 1e-9 && std::abs(after.y() - before.y() - 5) < 1e-9,
             qPrintable(QString("moved by (%1, %2)").arg(after.x() - before.x()).arg(after.y() - before.y())));
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(110, 105), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
    // The closed hand of the drag is gone and the open hand remains until the space bar is
    // released.
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->cursorDepth(), 0);
}

void TestCanvasInput::scrollDragPansFrame()
{
    QImage picture(100, 50, QImage::Format_ARGB32_Premultiplied);
    // Gives each pixel its own opaque colour, with x in the green byte and y in the blue one, so
    // (3, 7) is 0xff000307. A shift by even one pixel then shows up in the comparison. Both sizes
    // are below 256, so the two never overlap.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            reinterpret_cast<quint32*>(picture.scanLine(y))[x] = 0xff000000u | quint32(x << 8 | y);
    // At 5x the drag is a whole number of image pixels, so the rounded view
    // moves with it exactly.
    for (double factor : {1.0, 5.0}) {
        CanvasFixture f(QSize(300, 200), picture);
        f.canvas->zoom(factor);
        // Both grabs are converted to one format because COMPARE_IMAGES treats different formats
        // as a difference.
        const QImage before = f.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::keyPress(f.canvas, Qt::Key_Space);
        send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
        send_mouse(f.canvas, QEvent::MouseMove, QPoint(110, 105), Qt::NoButton, Qt::LeftButton);
        send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(110, 105), Qt::LeftButton, Qt::NoButton);
        QTest::keyRelease(f.canvas, Qt::Key_Space);
        const QImage after = f.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture moved by (10, 5), so what was at (0, 0) is now at (10, 5). The compared part
        // is 300 - 10 by 200 - 5, which leaves out the strips that came into view.
        COMPARE_IMAGES(after.copy(10, 5, 290, 195), before.copy(0, 0, 290, 195));
    }
}

void TestCanvasInput::scrollRightDragDoesNothing()
{
    CanvasFixture f(QSize(300, 200), filled_image(QSize(100, 50), 0xffffffff));
    QTest::keyPress(f.canvas, Qt::Key_Space);
    const QRectF view = f.canvas->viewRect();
    // Only the left button drags: the hand stays open, and the move by (30, 20) leaves the view
    // where it was.
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, Qt::RightButton);
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(130, 120), Qt::NoButton, Qt::RightButton);
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(130, 120), Qt::RightButton, Qt::NoButton);
    QCOMPARE(f.canvas->viewRect(), view);
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
}

// The tool is paused between its press and its release: both hands go, the
// tool underneath gets its own pointer back, and the release reaches it.
void TestCanvasInput::spaceReleasedMidDrag()
{
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(300, 200), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->pushTool(&a);
    QTest::keyPress(f.canvas, Qt::Key_Space);
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    // The open hand with the closed hand of the drag on top of it. Pausing the tool has to remove
    // both, or one would be left under A's cross.
    QCOMPARE(f.canvas->cursorDepth(), 2);
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
    // Drops the entry for A becoming active again, so that the release is the only one counted.
    log.clear();
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().startsWith("A release"));
    // Held again later: one open hand, nothing left over.
    QTest::keyPress(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
}

// Button first, space bar second: the first step is measured from where the
// pointer was when the scroll tool took over, not from an old drag.
void TestCanvasInput::dragBegunBeforeActivation()
{
    QStringList log;
    RecordingTool a("A", &log);
    CanvasFixture f(QSize(300, 200), filled_image(QSize(100, 50), 0xffffffff));
    f.canvas->pushTool(&a);
    // An earlier drag leaves the scroll tool's last position far away.
    QTest::keyPress(f.canvas, Qt::Key_Space);
    // This earlier drag starts and ends at (5, 5). A step wrongly measured from there would be
    // (65, 55).
    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    QTest::keyRelease(f.canvas, Qt::Key_Space);

    send_mouse(f.canvas, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(60, 55), Qt::NoButton, Qt::LeftButton);
    QTest::keyPress(f.canvas, Qt::Key_Space);
    const QRectF view = f.canvas->viewRect();
    send_mouse(f.canvas, QEvent::MouseMove, QPoint(70, 60), Qt::NoButton, Qt::LeftButton);
    // At 1:1 the step from (60, 55) to (70, 60) moves the view by (-10, -5), against the pointer,
    // so that the picture follows it. Measured from the press at (50, 50) it would be (-20, -10).
    QCOMPARE(f.canvas->viewRect(), view.translated(-10, -5));
    // The release belongs to a press the scroll tool never saw.
    send_mouse(f.canvas, QEvent::MouseButtonRelease, QPoint(70, 60), Qt::LeftButton, Qt::NoButton);
    // A cursor popped without a matching push would take the open hand away and leave the depth at
    // 0.
    QCOMPARE(f.canvas->cursorDepth(), 1);
    QCOMPARE(shape(f.canvas), Qt::OpenHandCursor);
    QTest::keyRelease(f.canvas, Qt::Key_Space);
    QCOMPARE(shape(f.canvas), Qt::CrossCursor);
    QCOMPARE(f.canvas->cursorDepth(), 1);
}

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCanvasInput)
#include "tst_canvas_input.moc"
