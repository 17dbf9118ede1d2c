#include "canvas.h"
#include "filter.h"
#include "filterregistry.h"
#include "filtertestutil.h"
#include "mainwindow.h"
#include "morlifyfilter.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

using namespace filtertest;

namespace {

// The main window with its filter commands in reach.
class SlotWindow : public MainWindow
{
public:
    using MainWindow::bumpFilter;
    using MainWindow::invertFilter;
    using MainWindow::morlelateFilter;
    using MainWindow::morlifyFilter;
    using MainWindow::morlonimateFilter;
};

// Cancels the next parameter dialog, if one opens.
void cancel_next_dialog()
{
    windowdriver::answerNext("ParameterDialog", [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); }, 20);
}

} // namespace

// The Filters menu through the main window: its entries, built from the
// registry, "Last" (Ctrl+F) and "Morlert" (Ctrl+I).
class TestFilterMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastBeforeAnyFilterDoesNothing();
    void lastRepeatsACancelledFilterWithoutAsking();
    void lastCarriesOverToANewDocument();
    void entriesAreTheRegistryInOrder();
    void commandsRunTheirFilters();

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

// "Last", a separator, then one entry per registry entry in its order, each
// with its filter's name and key, each running that filter.
void TestFilterMenu::entriesAreTheRegistryInOrder()
{
    QMenu* menu = nullptr;
    for (QAction* entry : window->findChild<QMenuBar*>()->actions())
        if (entry->text() == "Filte&rs")
            menu = entry->menu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    const std::vector<FilterRegistry::Entry>& registry = FilterRegistry::entries();
    QCOMPARE(actions.size(), qsizetype(2 + registry.size()));
    QCOMPARE(actions.at(0)->text(), QString("Last"));
    QCOMPARE(actions.at(0)->shortcut(), QKeySequence("Ctrl+F"));
    QVERIFY(actions.at(1)->isSeparator());

    const QStringList names = {"Morlert", "Morlelate", "Morlify", "Morlelure", "Morlonimate"};
    const QStringList keys = {"Ctrl+I", "", "", "", ""};
    QStringList shownNames;
    QStringList shownKeys;
    QObject owner;
    for (size_t i = 0; i < registry.size(); ++i) {
        QAction* action = actions.at(qsizetype(2 + i));
        const Filter* made = registry[i].create(&owner);
        shownNames << action->text();
        shownKeys << action->shortcut().toString();
        QCOMPARE(action->text(), made->name());
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(registry[i].shortcut)));

        cancel_next_dialog();
        action->trigger();
        QVERIFY(window->previousFilter());
        QCOMPARE(window->previousFilter()->metaObject()->className(), made->metaObject()->className());
    }
    QCOMPARE(shownNames, names);
    QCOMPARE(shownKeys, keys);
}

// The window's command of each filter runs the filter of that name.
void TestFilterMenu::commandsRunTheirFilters()
{
    SlotWindow commandWindow;
    commandWindow.setCanvas(new Canvas(filled(40, 30, qRgb(200, 40, 40))));
    commandWindow.setFilename("picture.png");
    const std::pair<void (SlotWindow::*)(), QString> commands[] = {
        {&SlotWindow::invertFilter, "Morlert"},     {&SlotWindow::morlelateFilter, "Morlelate"},
        {&SlotWindow::morlifyFilter, "Morlify"},    {&SlotWindow::bumpFilter, "Morlelure"},
        {&SlotWindow::morlonimateFilter, "Morlonimate"}};
    for (const auto& [command, name] : commands) {
        cancel_next_dialog();
        (commandWindow.*command)();
        QVERIFY(commandWindow.previousFilter());
        QCOMPARE(commandWindow.previousFilter()->name(), name);
    }
    commandWindow.canvas()->setChanged(false);
}

QTEST_MAIN(TestFilterMenu)
#include "tst_shell_filtermenu.moc"
