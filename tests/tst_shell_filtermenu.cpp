#include "canvas.h"
#include "filtertestutil.h"
#include "mainwindow.h"
#include "morlifyfilter.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QPushButton>
#include <QtTest>

#include <optional>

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
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestFilterMenu::init()
{
    fixture.emplace(WindowFixture::NewDocument, QSize());
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestFilterMenu::cleanup()
{
    fixture.reset();
}

void TestFilterMenu::lastBeforeAnyFilterDoesNothing()
{
    const QImage before = window->canvas()->image();
    windowdriver::Seen seen;
    windowdriver::watchForModal(&seen);
    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!seen.shown);
    QVERIFY(!window->previousFilter());
    QCOMPARE(window->canvas()->undoCount(), 1);
    COMPARE_IMAGES(window->canvas()->image(), before);
}

void TestFilterMenu::lastRepeatsACancelledFilterWithoutAsking()
{
    Canvas* canvas = window->canvas();
    // Something coloured to boost.
    canvas->image().fill(qRgb(200, 40, 40));
    const QImage before = canvas->image();

    windowdriver::Seen asked;
    windowdriver::answerNext("ParameterDialog", [&asked](QWidget* modal) {
        windowdriver::record(modal, &asked);
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text() == "Cancel")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    QAction* morlify = windowdriver::menuAction(window, "Morlify");
    QVERIFY(morlify);
    morlify->trigger();
    QVERIFY(asked.shown);
    QCOMPARE(asked.title, QString("Morlify"));
    QCOMPARE(canvas->undoCount(), 1);
    COMPARE_IMAGES(canvas->image(), before);
    QVERIFY(window->previousFilter());

    windowdriver::Seen again;
    windowdriver::watchForModal(&again);
    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!again.shown);
    COMPARE_IMAGES(canvas->image(), applied(MorlifyFilter(nullptr), before, {25}));
    QCOMPARE(canvas->undoCount(), 2);
}

void TestFilterMenu::lastCarriesOverToANewDocument()
{
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(0, 0, 0)));

    windowdriver::answerMessageBox(QMessageBox::Discard);
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(window->canvas()->undoCount(), 1);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(255, 255, 255)));

    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(0, 0, 0)));
    QCOMPARE(window->canvas()->undoCount(), 2);
}

QTEST_MAIN(TestFilterMenu)
#include "tst_shell_filtermenu.moc"
