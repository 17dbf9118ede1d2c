/*
 * Checks the colour swatch inside a complete main window, through simulated mouse clicks and
 * through the window's own setter. QtTest runs init() and cleanup() around every test function and
 * data row, so each starts with a fresh window and can count on the starting green. Handlers for
 * dialogs and signal spies are put in place before the action they observe, and the checks then
 * read what they recorded.
 */
#include "colorwidget.h"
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
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// The drawing-colour swatch in the right dock.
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

private:
    // Owns the window; `window` and `swatch` point into it and are valid from init() to cleanup().
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    ColorWidget* swatch = nullptr;
};

void TestColorWidget::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
    swatch = window->findChild<ColorWidget*>();
    QVERIFY(swatch);
}

void TestColorWidget::cleanup()
{
    fixture.reset();
}

void TestColorWidget::startsDarkGreenInRightDock()
{
    QCOMPARE(window->drawColor(), QColor(0, 128, 0));
    QCOMPARE(window->drawColor().alpha(), 255);
    auto* dock = qobject_cast<QDockWidget*>(swatch->parentWidget());
    QVERIFY(dock);
    QCOMPARE(dock->widget(), swatch);
    QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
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
    // Accepting counts as a choice even when the colour is unchanged: one signal, where cancelling
    // gives none.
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
    // The answer is set up before the click because seen.shown is checked right after it without
    // waiting: by then the dialog must have come and gone.
    windowdriver::answerNext("QColorDialog", [&](QWidget* modal) {
        windowdriver::record(modal, &seen);
        auto* dialog = static_cast<QColorDialog*>(modal);
        // Read before setCurrentColor(), which would replace it. In the cancelled row the dialog
        // stands at (200, 0, 0) when rejected, and the draw colour must still be (0, 128, 0).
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
    // Leaves time for a dialog that opens from the event loop rather than within the click.
    QTest::qWait(20);
    QVERIFY2(!seen.shown, qPrintable(seen.className));
    QCOMPARE(spy.size(), 0);
    QCOMPARE(window->drawColor(), QColor(0, 128, 0));
}

void TestColorWidget::setDrawColorRepaintsAtOnce()
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    PaintCounter counter;
    // Paints still due from showing the window are let through before the filter goes in, so that
    // they are not counted as the answer to setDrawColor().
    QTest::qWait(20);
    swatch->installEventFilter(&counter);
    QSignalSpy spy(swatch, &ColorWidget::colorChanged);
    window->setDrawColor(QColor(250, 100, 5));
    QCOMPARE(window->drawColor(), QColor(250, 100, 5));
    QCOMPARE(spy.size(), 1);
    // Must come before grab(), which paints the widget itself and would raise the count whatever
    // setDrawColor() did.
    QTRY_VERIFY(counter.paints > 0);
    const QImage shown = swatch->grab().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(250, 100, 5));
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), QColor(250, 100, 5));
    swatch->removeEventFilter(&counter);
}

void TestColorWidget::neverLargerThan64()
{
    QCOMPARE(swatch->maximumSize(), QSize(64, 64));
    auto* dock = qobject_cast<QDockWidget*>(swatch->parentWidget());
    window->resize(1600, 1200);
    // Asks for a dock far larger than 64 pixels both ways; the dock may grow, the swatch in it may
    // not.
    window->resizeDocks({dock}, {700}, Qt::Horizontal);
    window->resizeDocks({dock}, {1100}, Qt::Vertical);
    QTest::qWait(20);
    QVERIFY(swatch->width() <= 64);
    QVERIFY(swatch->height() <= 64);
    // A direct resize is bounded by the maximum size too: 300 becomes 64.
    swatch->resize(300, 300);
    QCOMPARE(swatch->size(), QSize(64, 64));
}

QTEST_MAIN(TestColorWidget)
#include "tst_shell_colordock.moc"
