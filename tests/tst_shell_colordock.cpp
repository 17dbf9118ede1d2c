/*
 * Drives the main window's colour dock with simulated clicks and key presses, then reads the
 * outcome back from the window's two colours, the panel's recent list, the swatch's signal and
 * grabbed pixels. A fixture is built before each test function and destroyed after it, so a test
 * starts from the default colours and not from what the one before it chose. Where a click opens
 * the colour dialog, the answer is registered before the click, and the checks follow once the
 * click has returned.
 */
#include "colorpanel.h"
#include "colorwidget.h"
#include "palettewidget.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QColorDialog>
#include <QDockWidget>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
    Q_OBJECT

public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on to the widget, so counting does not stop the
        // painting being counted.
        return false;
    }
};

} // namespace

// The colour dock at the right: the drawing and second colours, swap and
// reset, and the palette.
class TestColorWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsDarkGreenInRightDock();
    void leftClickPicksColor_data();
    void leftClickPicksColor();
    void otherButtonsOpenNothing_data();
    void otherButtonsOpenNothing();
    void setDrawColorRepaintsAtOnce();
    void neverLargerThan64();
    void secondSwatchPicksSecondColour();
    void paletteClickSetsColour_data();
    void paletteClickSetsColour();
    void swapAndResetKeys();
    void recentRowKeepsEightNewest();

private:
    // Gives the first dock widget found below the window, or null if there is none; with a second
    // dock in the window this lookup would no longer be certain to give the colour dock.
    QDockWidget* dock() const { return window->findChild<QDockWidget*>(); }
    // The colour the palette shows at the centre of swatch `index`.
    QColor shownSwatch(int index) const;

    // An optional because the test object lives for the whole run while the fixture lasts for one
    // test function. The pointers below are fetched again by each init() and not cleared by
    // cleanup(), so use them only between the two.
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    ColorPanel* panel = nullptr;
    ColorWidget* swatch = nullptr;
};

void TestColorWidget::init()
{
    fixture.emplace();
    window = fixture->window();
    // A failed check leaves init() early and QtTest then skips the test function, which is why the
    // tests use panel and swatch without null checks.
    QVERIFY(fixture->isReady());
    panel = window->colorPanel();
    QVERIFY(panel);
    swatch = panel->drawSwatch();
    QVERIFY(swatch);
}

QColor TestColorWidget::shownSwatch(int index) const
{
    PaletteWidget* palette = panel->paletteWidget();
    // The centre is in widget coordinates and is used as an image position unchanged, which
    // matches as long as the device pixel ratio is 1.
    return palette->grab().toImage().pixelColor(palette->swatchRect(index).center());
}

void TestColorWidget::cleanup()
{
    fixture.reset();
}

void TestColorWidget::startsDarkGreenInRightDock()
{
    QCOMPARE(window->drawColor(), QColor(0, 128, 0));
    QCOMPARE(window->drawColor().alpha(), 255);
    QVERIFY(dock());
    // Compares pointers: the panel has to be the dock's direct widget, not wrapped in another one.
    QCOMPARE(dock()->widget(), panel);
    QCOMPARE(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    QCOMPARE(swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2),
             QColor(0, 128, 0));
}

void TestColorWidget::leftClickPicksColor_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("emissions");
    QTest::newRow("new colour") << true << QColor(10, 20, 30) << QColor(10, 20, 30) << 1;
    // Accepting the colour already set still counts as a choice and emits once; only the cancelled
    // row expects no signal and the old colour.
    QTest::newRow("same colour again") << true << QColor(0, 128, 0) << QColor(0, 128, 0) << 1;
    QTest::newRow("cancelled") << false << QColor(200, 0, 0) << QColor(0, 128, 0) << 0;
}

void TestColorWidget::leftClickPicksColor()
{
    QFETCH(bool, accept);
    QFETCH(QColor, chosen);
    QFETCH(QColor, expected);
    QFETCH(int, emissions);

    QSignalSpy spy(swatch, &ColorWidget::colorChanged);
    windowdriver::Seen seen;
    QColor initial;
    // Registered before the click because the checks after it do not wait: the dialog must have
    // opened and closed by the time mouseClick() returns. The lambda writes to this function's
    // locals by reference.
    windowdriver::answerNext("QColorDialog", [&](QWidget* modal) {
        windowdriver::record(modal, &seen);
        auto* dialog = static_cast<QColorDialog*>(modal);
        // Has to be read before setCurrentColor(), or it would give the chosen colour instead of
        // the one the dialog opened with.
        initial = dialog->currentColor();
        dialog->setCurrentColor(chosen);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Select Color"));
    QCOMPARE(initial, QColor(0, 128, 0));
    QCOMPARE(window->drawColor(), expected);
    QCOMPARE(spy.size(), emissions);
    // The cancelled row leaves the spy empty, and first() must not be called on an empty list.
    if (emissions)
        QCOMPARE(spy.first().first().value<QColor>(), expected);
}

void TestColorWidget::otherButtonsOpenNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestColorWidget::otherButtonsOpenNothing()
{
    QFETCH(Qt::MouseButton, button);
    QSignalSpy spy(swatch, &ColorWidget::colorChanged);
    windowdriver::Seen seen;
    windowdriver::watchForModal(&seen);
    QTest::mouseClick(swatch, button, Qt::NoModifier, QPoint(5, 5));
    // Runs the event loop briefly, so that a dialog opened with a delay would be noticed too.
    QTest::qWait(20);
    QVERIFY2(!seen.shown, qPrintable(seen.className));
    QCOMPARE(spy.size(), 0);
    QCOMPARE(window->drawColor(), QColor(0, 128, 0));
}

void TestColorWidget::setDrawColorRepaintsAtOnce()
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    PaintCounter counter;
    // Lets paints still pending from showing the window go by before the filter is installed, so
    // they are not taken for the repaint under test.
    QTest::qWait(20);
    swatch->installEventFilter(&counter);
    QSignalSpy spy(swatch, &ColorWidget::colorChanged);
    window->setDrawColor(QColor(250, 100, 5));
    QCOMPARE(window->drawColor(), QColor(250, 100, 5));
    QCOMPARE(spy.size(), 1);
    // A paint may arrive only once the event loop runs, hence the polling. This check must stay
    // ahead of the grab() below, which paints the swatch itself and would raise the count.
    QTRY_VERIFY(counter.paints > 0);
    const QImage shown = swatch->grab().toImage();
    // Two opposite corners show that the colour fills the swatch to its edges, with no frame
    // around it.
    QCOMPARE(shown.pixelColor(0, 0), QColor(250, 100, 5));
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(250, 100, 5));
    swatch->removeEventFilter(&counter);
}

void TestColorWidget::neverLargerThan64()
{
    QCOMPARE(swatch->maximumSize(), QSize(64, 64));
    // Makes the window larger than the dock sizes asked for next, 700 wide and 1100 high, to give
    // the layout room to stretch the swatch.
    window->resize(1600, 1200);
    window->resizeDocks({dock()}, {700}, Qt::Horizontal);
    window->resizeDocks({dock()}, {1100}, Qt::Vertical);
    QTest::qWait(20);
    QVERIFY(swatch->width() <= 64);
    QVERIFY(swatch->height() <= 64);
    // Sets the size directly, without the layout; QWidget bounds it by the maximum size, so 300 by
    // 300 becomes 64 by 64.
    swatch->resize(300, 300);
    QCOMPARE(swatch->size(), QSize(64, 64));
}

// The second colour starts white, shows in its own swatch, and its swatch's
// dialog changes it alone.
void TestColorWidget::secondSwatchPicksSecondColour()
{
    ColorWidget* back = panel->secondSwatch();
    QCOMPARE(window->secondColor(), QColor(255, 255, 255));
    QCOMPARE(back->grab().toImage().pixelColor(back->width() - 2, back->height() - 2), QColor(255, 255, 255));
    windowdriver::answerNext("QColorDialog", [](QWidget* modal) {
        auto* dialog = static_cast<QColorDialog*>(modal);
        dialog->setCurrentColor(QColor(200, 10, 90));
        dialog->accept();
    });
    QTest::mouseClick(back, Qt::LeftButton, Qt::NoModifier, QPoint(back->width() - 3, back->height() - 3));
    QCOMPARE(window->secondColor(), QColor(200, 10, 90));
    QCOMPARE(window->drawColor(), QColor(0, 128, 0));
}

void TestColorWidget::paletteClickSetsColour_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("first, left") << 0 << Qt::LeftButton << QColor(0, 0, 0);
    // The 28 classic colours have indexes 0 to 27, and the second row begins at 14, so index 16
    // below is the third swatch of that row.
    QTest::newRow("first of the second row, right") << 14 << Qt::RightButton << QColor(255, 255, 255);
    QTest::newRow("red, left") << 16 << Qt::LeftButton << QColor(255, 0, 0);
    QTest::newRow("last, right") << 27 << Qt::RightButton << QColor(255, 128, 64);
}

// A left click sets the drawing colour, a right click the second; the other
// colour stays. The swatch shows the colour it gives.
void TestColorWidget::paletteClickSetsColour()
{
    QFETCH(int, index);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QColor, colour);
    QCOMPARE(PaletteWidget::classicColors().size(), 28);
    QCOMPARE(shownSwatch(index), colour);
    // Both colours are noted before the click, so that the one the button does not set can be
    // compared with its old value.
    const QColor draw = window->drawColor();
    const QColor second = window->secondColor();
    PaletteWidget* palette = panel->paletteWidget();
    QTest::mouseClick(palette, button, Qt::NoModifier, palette->swatchRect(index).center());
    // For the row "red, left" this compares the drawing colour with red, and the next check
    // compares the second colour with the value noted above.
    QCOMPARE(button == Qt::LeftButton ? window->drawColor() : window->secondColor(), colour);
    QCOMPARE(button == Qt::LeftButton ? window->secondColor() : window->drawColor(),
             button == Qt::LeftButton ? second : draw);
}

// X swaps the colours (twice is back), D makes them black on white; both work
// with the dock closed.
void TestColorWidget::swapAndResetKeys()
{
    window->setDrawColor(QColor(1, 2, 3));
    window->setSecondColor(QColor(4, 5, 6));
    dock()->close();
    windowdriver::press(window, Qt::Key_X);
    QCOMPARE(window->drawColor(), QColor(4, 5, 6));
    QCOMPARE(window->secondColor(), QColor(1, 2, 3));
    windowdriver::press(window, Qt::Key_X);
    QCOMPARE(window->drawColor(), QColor(1, 2, 3));
    windowdriver::press(window, Qt::Key_D);
    QCOMPARE(window->drawColor(), QColor(0, 0, 0));
    QCOMPARE(window->secondColor(), QColor(255, 255, 255));
}

// Colours taken that are not classic go first in the last row; a colour taken
// again moves to the front; the ninth pushes out the oldest; a click on a
// recent swatch takes its colour.
void TestColorWidget::recentRowKeepsEightNewest()
{
    // Recent swatches are numbered on from the classic ones: with 28 classic colours the eight
    // recent ones have indexes 28 to 35.
    const int firstRecent = int(PaletteWidget::classicColors().size());
    window->setDrawColor(QColor(255, 0, 0));
    QCOMPARE(panel->recentColors(), QList<QColor>());
    // Odd values go in through the drawing colour and even ones through the second, which shows
    // that both feed one list.
    for (int i = 1; i <= 9; ++i)
        (i % 2 ? window->setDrawColor(QColor(i, 0, 0)) : window->setSecondColor(QColor(i, 0, 0)));
    QList<QColor> expected;
    // Nine colours went in and eight fit, so the list runs from 9 down to 2 and 1 has dropped out.
    for (int i = 9; i >= 2; --i)
        expected << QColor(i, 0, 0);
    QCOMPARE(panel->recentColors(), expected);
    window->setDrawColor(QColor(5, 0, 0));
    // Taking 5 again gives 5, 9, 8, 7, 6, 4, 3, 2: still eight entries, so nothing drops out and 2
    // stays in the last swatch.
    expected.removeAll(QColor(5, 0, 0));
    expected.prepend(QColor(5, 0, 0));
    QCOMPARE(panel->recentColors(), expected);
    QCOMPARE(shownSwatch(firstRecent), QColor(5, 0, 0));
    QCOMPARE(shownSwatch(firstRecent + 7), QColor(2, 0, 0));

    PaletteWidget* palette = panel->paletteWidget();
    QTest::mouseClick(palette, Qt::RightButton, Qt::NoModifier, palette->swatchRect(firstRecent + 1).center());
    QCOMPARE(window->secondColor(), QColor(9, 0, 0));
}

// The Q_OBJECT classes are defined in this source file, so the moc output has to be included after
// them.
QTEST_MAIN(TestColorWidget)
#include "tst_shell_colordock.moc"
