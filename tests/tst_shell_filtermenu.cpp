#include "canvas.h"
#include "filtertestutil.h"
#include "mainwindow.h"
#include "morlifyfilter.h"
#include "testutil.h"
#include "windowdriver.h"

#include <QPushButton>
#include <QtTest>

using namespace filtertest;

// The Filters menu through the main window: its entries, "Last" (Ctrl+F) and
// "Morlert" (Ctrl+I).
class TestFilterMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastBeforeAnyFilterDoesNothing();
    void lastRepeatsACancelledFilterWithoutAsking();
    void lastCarriesOverToANewDocument();

private:
    std::unique_ptr<MainWindow> window;
};

void TestFilterMenu::init()
{
    window = std::make_unique<MainWindow>();
    QVERIFY(windowdriver::showActive(window.get()));
    windowdriver::press(window.get(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(window->document());
}

void TestFilterMenu::cleanup()
{
    if (window && window->document())
        window->document()->setChanged(false);
    window.reset();
}

void TestFilterMenu::lastBeforeAnyFilterDoesNothing()
{
    const QImage before = window->document()->image();
    windowdriver::Seen seen;
    windowdriver::watchForModal(&seen);
    windowdriver::press(window.get(), Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!seen.shown);
    QVERIFY(!window->previousFilter());
    QCOMPARE(window->document()->undoCount(), 1);
    COMPARE_IMAGES(window->document()->image(), before);
}

void TestFilterMenu::lastRepeatsACancelledFilterWithoutAsking()
{
    Canvas* canvas = window->document();
    // Something coloured to boost.
    canvas->image().fill(qRgb(200, 40, 40));
    const QImage before = canvas->image();

    windowdriver::Seen asked;
    windowdriver::answerNext("SliderDialog", [&asked](QWidget* modal) {
        windowdriver::record(modal, &asked);
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text() == "Cancel")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    QAction* morlify = windowdriver::menuAction(window.get(), "Morlify");
    QVERIFY(morlify);
    morlify->trigger();
    QVERIFY(asked.shown);
    QCOMPARE(asked.title, QString("Morlify"));
    QCOMPARE(canvas->undoCount(), 1);
    COMPARE_IMAGES(canvas->image(), before);
    QVERIFY(window->previousFilter());

    windowdriver::Seen again;
    windowdriver::watchForModal(&again);
    windowdriver::press(window.get(), Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!again.shown);
    COMPARE_IMAGES(canvas->image(), applied(MorlifyFilter(nullptr), before, 25));
    QCOMPARE(canvas->undoCount(), 2);
}

void TestFilterMenu::lastCarriesOverToANewDocument()
{
    windowdriver::press(window.get(), Qt::Key_I, Qt::ControlModifier);
    COMPARE_IMAGES(window->document()->image(), filled(800, 600, qRgb(0, 0, 0)));

    windowdriver::answerMessageBox(QMessageBox::Discard);
    windowdriver::press(window.get(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(window->document()->undoCount(), 1);
    COMPARE_IMAGES(window->document()->image(), filled(800, 600, qRgb(255, 255, 255)));

    windowdriver::press(window.get(), Qt::Key_F, Qt::ControlModifier);
    COMPARE_IMAGES(window->document()->image(), filled(800, 600, qRgb(0, 0, 0)));
    QCOMPARE(window->document()->undoCount(), 2);
}

QTEST_MAIN(TestFilterMenu)
#include "tst_shell_filtermenu.moc"
