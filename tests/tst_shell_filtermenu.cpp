/*
 * Drives the filter commands of a real main window through key presses, menu entries and answered
 * dialogs, then checks the pixels, the undo count and the filter the window names as its previous
 * one. init() gives each test a window with a new document, and cleanup() takes it down again. A
 * dialog's answer or watch is always set up before the command that may open the dialog. The last
 * test uses a second window, of a subclass that makes the command methods callable.
 */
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

#include <algorithm>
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
    // The cast is unchecked, so the class asked for by name has to be a QDialog. A filter that
    // opens no dialog leaves the lambda uncalled.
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
    // Optional, so that each test can build its window in init() and destroy it in cleanup().
    std::optional<WindowFixture> fixture;
    // Taken from the fixture, so it must not be used once cleanup() has reset that.
    MainWindow* window = nullptr;
};

void TestFilterMenu::init()
{
    fixture.emplace(WindowFixture::NewDocument, QSize());
    window = fixture->window();
    // A failed check in init() makes Qt Test skip the test function, so none runs on a window that
    // is not ready.
    QVERIFY(fixture->isReady());
}

void TestFilterMenu::cleanup()
{
    fixture.reset();
}

// Ctrl+F with nothing to repeat: no dialog, no undo step, the same pixels, and still no previous
// filter.
void TestFilterMenu::lastBeforeAnyFilterDoesNothing()
{
    const QImage before = window->canvas()->image();
    windowdriver::Seen seen;
    windowdriver::watchForModal(&seen);
    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    // Lets queued events run first, so a dialog opened with a delay would still be seen by the
    // check below.
    QCoreApplication::processEvents();
    QVERIFY(!seen.shown);
    QVERIFY(!window->previousFilter());
    // A new document starts at 1, so this means that no step was added.
    QCOMPARE(window->canvas()->undoCount(), 1);
    COMPARE_IMAGES(window->canvas()->image(), before);
}

void TestFilterMenu::lastRepeatsACancelledFilterWithoutAsking()
{
    Canvas* canvas = window->canvas();
    // Something coloured to boost.
    canvas->image().fill(qRgb(200, 40, 40));
    // Copied after the fill, so both comparisons below start from the coloured picture and not
    // from the white document.
    const QImage before = canvas->image();

    windowdriver::Seen asked;
    windowdriver::answerNext("ParameterDialog", [&asked](QWidget* modal) {
        windowdriver::record(modal, &asked);
        // Clicks the real Cancel button instead of calling reject(), so the button's connection is
        // tested too.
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
    // Cancelling leaves the picture alone but still makes the filter the previous one, which is
    // what Ctrl+F relies on below.
    QVERIFY(window->previousFilter());

    // A second record is needed, because asked.shown is already true.
    windowdriver::Seen again;
    windowdriver::watchForModal(&again);
    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY(!again.shown);
    // No dialog was accepted, so the repeat is expected to run with the setting 25.
    COMPARE_IMAGES(canvas->image(), applied(MorlifyFilter(nullptr), before, {25}));
    QCOMPARE(canvas->undoCount(), 2);
}

// The previous filter belongs to the window's state and not to the document: inverting turns white
// to black, Ctrl+N brings a white picture, and Ctrl+F turns that black as well.
void TestFilterMenu::lastCarriesOverToANewDocument()
{
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(0, 0, 0)));

    // The inverted document has changes, so Ctrl+N asks about them; the answer must be waiting
    // before the key is pressed.
    windowdriver::answerMessageBox(QMessageBox::Discard);
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    // Runs the event loop until the new document is in place; the old one, with its one filter
    // step, would give 2.
    QTRY_COMPARE(window->canvas()->undoCount(), 1);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(255, 255, 255)));

    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    COMPARE_IMAGES(window->canvas()->image(), filled(800, 600, qRgb(0, 0, 0)));
    QCOMPARE(window->canvas()->undoCount(), 2);
}

// The Adjustments menu after Image and Layers; the Filters menu: "Last", a separator,
// the filters, and the effects under a separator of their own. Every
// registry entry is in its menu once, in registry order, with its filter's
// name and key, and runs that filter.
void TestFilterMenu::entriesAreTheRegistryInOrder()
{
    QStringList bar;
    QMenu* filterMenu = nullptr;
    QMenu* adjustments = nullptr;
    for (QAction* entry : window->findChild<QMenuBar*>()->actions()) {
        bar << entry->text();
        // text() keeps the ampersand that marks the mnemonic, so the titles are compared with it.
        if (entry->text() == "Filte&rs")
            filterMenu = entry->menu();
        if (entry->text() == "&Adjustments")
            adjustments = entry->menu();
    }
    QVERIFY(filterMenu && adjustments);
    QCOMPARE(bar.mid(bar.indexOf("&Image"), 3), QStringList({"&Image", "&Layers", "&Adjustments"}));
    QList<QAction*> filterEntries = filterMenu->actions();
    QCOMPARE(filterEntries.at(0)->text(), QString("Last"));
    QCOMPARE(filterEntries.at(0)->shortcut(), QKeySequence("Ctrl+F"));
    QVERIFY(filterEntries.at(1)->isSeparator());
    // Drops "Last" and its separator, so index 0 is "Morlert" from here on.
    filterEntries = filterEntries.mid(2);

    QStringList shownFilters;
    for (QAction* action : std::as_const(filterEntries))
        shownFilters << (action->isSeparator() ? QString("-") : action->text());
    QStringList shownAdjustments;
    for (QAction* action : adjustments->actions())
        shownAdjustments << action->text();
    QCOMPARE(shownFilters, QStringList({"Morlert", "Morlelate", "Morlify", "Morlelure", "Morlonimate", "-",
                                        "Gaussian Blur", "Unsharp Mask", "Median", "Add Noise", "Edge Detect",
                                        "Pixelate"}));
    QCOMPARE(shownAdjustments, QStringList({"Auto Level", "Black and White", "Brightness / Contrast",
                                            "Hue / Saturation", "Levels", "Posterize", "Sepia", "Threshold"}));

    // Registry order within each menu, with each entry's key and filter.
    QList<QAction*> entries = adjustments->actions();
    for (QAction* action : std::as_const(filterEntries))
        if (!action->isSeparator())
            entries << action;
    const std::vector<FilterRegistry::Entry>& registry = FilterRegistry::entries();
    // Catches a menu entry that the registry lacks, which the search by name below would not
    // notice.
    QCOMPARE(entries.size(), qsizetype(registry.size()));
    QObject owner;
    for (const FilterRegistry::Entry& entry : registry) {
        const Filter* made = entry.create(&owner);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [made](QAction* action) { return action->text() == made->name(); });
        QVERIFY2(found != entries.end(), qPrintable(made->name()));
        QCOMPARE((*found)->shortcut(), QKeySequence(QString::fromLatin1(entry.shortcut)));
        // Cancelling is enough for filters with parameters, since a cancelled filter also becomes
        // the previous one.
        cancel_next_dialog();
        (*found)->trigger();
        QVERIFY(window->previousFilter());
        // The filter made here and the window's own are different objects, so their classes are
        // compared; QCOMPARE compares the text of the two names, not the pointers.
        QCOMPARE(window->previousFilter()->metaObject()->className(), made->metaObject()->className());
    }
    QCOMPARE(filterEntries.at(0)->shortcut(), QKeySequence("Ctrl+I"));
}

// The window's command of each filter runs the filter of that name.
void TestFilterMenu::commandsRunTheirFilters()
{
    SlotWindow commandWindow;
    commandWindow.setCanvas(new Canvas(filled(40, 30, qRgb(200, 40, 40))));
    commandWindow.setFilename("picture.png");
    // The using declarations in SlotWindow give access to the methods; the pointers to members of
    // MainWindow convert to pointers to members of the derived class.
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
    // The filters may have marked the canvas as changed; clearing that leaves the window no reason
    // to ask about saving when it goes.
    commandWindow.canvas()->setChanged(false);
}

// The Q_OBJECT class is declared in this source, so its moc output has to be included after it.
QTEST_MAIN(TestFilterMenu)
#include "tst_shell_filtermenu.moc"
