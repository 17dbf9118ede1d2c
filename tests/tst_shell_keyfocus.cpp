/*
 * Pastes a piece, uses the window in one of several ways, then checks that Escape still reaches
 * the canvas and drops the piece. A table pairs a closure that does the using with the number of
 * Escapes the menus take for themselves, and one test function runs the rows. Keys and clicks are
 * sent to native windows rather than to widgets, so if another widget kept the focus, the last
 * Escape would go there and the piece would stay.
 */
#include "canvas.h"
#include "colorwidget.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <functional>
#include <optional>

// Keys reach the canvas through the window system's own routing, to
// whichever widget holds the focus, after the menus, a dialog or the dock
// have been used: Escape still drops a pasted piece.
class TestKeyFocus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escapeDropsThePieceAfter_data();
    void escapeDropsThePieceAfter();

private:
    // A key as the window system delivers it: to the popup menu when one is
    // open, otherwise to the window's focus widget.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void clickAt(QWidget* widget, const QPoint& at);
    QPoint fileMenuTitle() const;

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

using Use = std::function<void()>;
// Lets a std::function travel through the test table: addColumn and QFETCH need the type known to
// Qt's metatype system.
Q_DECLARE_METATYPE(Use)

void TestKeyFocus::init()
{
    // Qt Test calls init() before each data row, so a row starts with a new window and no menu or
    // focus state from the row before.
    fixture.emplace(WindowFixture::NewDocument);
    QVERIFY(fixture->isReady());
    window = fixture->window();
    // The New Image dialog was the active window last.
    QVERIFY(windowdriver::showActive(window));
}

void TestKeyFocus::cleanup()
{
    fixture.reset();
}

void TestKeyFocus::type(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Aiming at the QWindow leaves the choice of widget to Qt; a key sent straight to the canvas
    // would arrive whatever held the focus.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup->windowHandle() : window->windowHandle(), key, modifiers);
}

void TestKeyFocus::clickAt(QWidget* widget, const QPoint& at)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

QPoint TestKeyFocus::fileMenuTitle() const
{
    QMenuBar* bar = window->menuBar();
    return bar->actionGeometry(bar->actions().first()).center();
}

void TestKeyFocus::escapeDropsThePieceAfter_data()
{
    QTest::addColumn<Use>("use");
    // The Escapes the menu takes to close before one reaches the canvas.
    QTest::addColumn<int>("closing");

    QTest::newRow("a tap of Alt") << Use([this]() { type(Qt::Key_Alt, Qt::AltModifier); }) << 1;
    QTest::newRow("Alt, then Alt again") << Use([this]() {
        type(Qt::Key_Alt, Qt::AltModifier);
        type(Qt::Key_Alt, Qt::AltModifier);
    }) << 0;
    // Two Escapes: the first closes the File menu and leaves the menu bar active, the second
    // leaves the menu bar.
    QTest::newRow("Alt+F, the menu left open") << Use([this]() { type(Qt::Key_F, Qt::AltModifier); }) << 2;
    QTest::newRow("a menu opened and closed with the mouse") << Use([this]() {
        clickAt(window->menuBar(), fileMenuTitle());
        QTRY_VERIFY(QApplication::activePopupWidget());
        clickAt(window->menuBar(), fileMenuTitle());
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }) << 0;
    QTest::newRow("a menu opened with the mouse, closed with Escape") << Use([this]() {
        clickAt(window->menuBar(), fileMenuTitle());
        QTRY_VERIFY(QApplication::activePopupWidget());
    }) << 2;
    QTest::newRow("a menu opened with the mouse, closed by a click on the picture") << Use([this]() {
        clickAt(window->menuBar(), fileMenuTitle());
        QTRY_VERIFY(QApplication::activePopupWidget());
        clickAt(window->canvas(), window->canvas()->rect().bottomRight() - QPoint(20, 20));
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }) << 0;
    QTest::newRow("the colour dialog, cancelled") << Use([this]() {
        // Set up before the click, because the dialog runs while the click is still being handled.
        windowdriver::answerNext("QColorDialog", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        ColorWidget* swatch = window->findChild<ColorWidget*>();
        clickAt(swatch, swatch->rect().center());
    }) << 0;
    QTest::newRow("Tab") << Use([this]() { type(Qt::Key_Tab); }) << 0;
}

void TestKeyFocus::escapeDropsThePieceAfter()
{
    QFETCH(Use, use);
    QFETCH(int, closing);
    // A deep copy, so later changes to the canvas cannot reach the picture compared at the end.
    const QImage before = window->canvas()->image().copy();
    QImage piece(20, 20, QImage::Format_ARGB32_Premultiplied);
    piece.fill(Qt::red);
    QApplication::clipboard()->setImage(piece);
    type(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(window->canvas()->hasFloatingPiece());

    use();
    // With `closing` at 2, two Escapes go to the menu while the piece stays, and the third, below,
    // drops it.
    for (int i = 0; i < closing; ++i) {
        type(Qt::Key_Escape);
        QVERIFY2(window->canvas()->hasFloatingPiece(), "an Escape meant for the menu dropped the piece");
    }
    QVERIFY(!QApplication::activePopupWidget());
    type(Qt::Key_Escape);
    QVERIFY(!window->canvas()->hasFloatingPiece());
    QCOMPARE(window->canvas()->image(), before);
    QVERIFY(!window->canvas()->isChanged());
}

QTEST_MAIN(TestKeyFocus)
#include "tst_shell_keyfocus.moc"
