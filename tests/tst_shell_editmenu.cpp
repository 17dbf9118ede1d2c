/*
 * Presses the shortcuts and triggers the entries of the Edit and Filters menus, then checks the
 * selection mask, the picture, the undo count and the filter remembered for "Last". Each test
 * starts on a fresh window without a document, and those that need a canvas press Ctrl+N first. A
 * new document is plain white, 800 x 600, so inverting it gives plain black and filled() can
 * supply the expected picture. The table test compares the whole menu bar, including which
 * commands are enabled, before, during and after a document is open.
 */
#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "sliderdialog.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QMenuBar>
#include <QtTest>

#include <optional>

namespace {

// `pixel` is stored as it is, so it must already be premultiplied. The opaque values used here are
// the same either way.
QImage filled(QRgb pixel)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(pixel);
    return image;
}

} // namespace

// The Edit and Filters menus through their shortcuts and entries.
class TestEditMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuTable();
    void commandsWithoutDocumentDoNothing();
    void selectionCommands();
    void similarShortcutsStayApart();
    void lastRepeatsAcrossDocuments();
    void cancelledParameterStillBecomesLast();
    void undoAndRedo_data();
    void undoAndRedo();

private:
    // Adds Ctrl unless told otherwise; a plain key has to go through windowdriver::press()
    // directly.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        windowdriver::press(window, key, modifiers);
    }

    std::optional<WindowFixture> fixture;
    // Borrowed from `fixture` and valid only between init() and cleanup().
    MainWindow* window = nullptr;
};

void TestEditMenu::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestEditMenu::cleanup()
{
    fixture.reset();
}

void TestEditMenu::menuTable()
{
    // "-" is a separator; the shortcut follows a tab; "+" marks the commands
    // that work without a document, the others are disabled until one is open.
    const QStringList expected = {
        "&File: New...\tCtrl+N +", "&File: Open...\tCtrl+O +", "&File: Open &Recent", "&File: Save...\tCtrl+S",
        "&File: Close\tCtrl+W", "&File: - +", "&File: Quit\tCtrl+Q +",
        "&Edit: Undo\tCtrl+Z", "&Edit: Redo\tCtrl+R", "&Edit: - +", "&Edit: Select All\tCtrl+A",
        "&Edit: Clear Selection\tCtrl+D", "&Edit: Invert Selection\tCtrl+Shift+I",
        "&View: Zoom In\tCtrl+=", "&View: Zoom Out\tCtrl+-", "&View: Actual Size\tCtrl+0",
        "&View: Fit in Window\tCtrl+9",
        "Filte&rs: Last\tCtrl+F", "Filte&rs: - +", "Filte&rs: Morlert\tCtrl+I", "Filte&rs: Morlelate",
        "Filte&rs: Morlify", "Filte&rs: Morlelure", "Filte&rs: Morlonimate",
        "&Help: About +",
    };
    const auto table = [this]() {
        QStringList rows;
        for (QAction* menuEntry : window->menuBar()->actions()) {
            for (QAction* action : menuEntry->menu()->actions()) {
                QString row = menuEntry->text() + ": " + (action->isSeparator() ? "-" : action->text());
                if (!action->shortcut().isEmpty())
                    row += "\t" + action->shortcut().toString(QKeySequence::PortableText);
                // Separators count as enabled too, which is why their rows in `expected` carry the
                // "+".
                if (action->isEnabled())
                    row += " +";
                rows << row;
                // No row in `expected` has this text, so a command that joins an action group
                // makes the comparison fail.
                if (action->actionGroup())
                    rows << "in a group: " + action->text();
            }
        }
        return rows;
    };
    QCOMPARE(table(), expected);

    // With a document every command is enabled (Open Recent while it has entries).
    press(Qt::Key_N);
    QStringList enabled;
    // Rows already marked stay as they are. Open Recent stays disabled because a fresh window has
    // no recent files, and the others gain the mark.
    for (const QString& row : expected)
        enabled << (row.endsWith(" +") || row.endsWith("Open &Recent") ? row : row + " +");
    QCOMPARE(table(), enabled);
    press(Qt::Key_W);
    QCOMPARE(table(), expected);
}

void TestEditMenu::commandsWithoutDocumentDoNothing()
{
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_R, Qt::Key_A, Qt::Key_D, Qt::Key_F, Qt::Key_I})
        press(key);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    windowdriver::Seen seen;
    // These filters have no shortcut, so they are triggered through their entries. The watch is
    // armed anew for each, and one record collects whatever appears.
    for (const char* name : {"Morlelate", "Morlify", "Morlelure", "Morlonimate"}) {
        windowdriver::watchForModal(&seen);
        windowdriver::menuAction(window, name)->trigger();
        QTest::qWait(10);
    }
    QVERIFY2(!seen.shown, qPrintable(seen.className));
    QVERIFY(!window->document());
    // With no document to work on, a filter must not be remembered for "Last" either.
    QVERIFY(!window->previousFilter());
}

void TestEditMenu::selectionCommands()
{
    press(Qt::Key_N);
    Canvas* canvas = window->document();
    const int all = 800 * 600;
    QCOMPARE(count_set(canvas->mask()), 0);

    press(Qt::Key_A);
    QCOMPARE(count_set(canvas->mask()), all);
    QVERIFY(!canvas->isMaskEmpty());
    // The exclusive-or of two regions is empty exactly when both cover the same pixels, however
    // each is split into rectangles.
    QVERIFY((canvas->maskRegion() ^ QRegion(0, 0, 800, 600)).isEmpty());

    press(Qt::Key_D);
    QCOMPARE(count_set(canvas->mask()), 0);
    QVERIFY(canvas->isMaskEmpty());

    // A 100 x 50 selection, inverted, leaves everything else selected.
    select_rect(canvas, QRect(10, 20, 100, 50));
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // 480000 pixels less the 5000 of the rectangle leaves 475000 selected.
    QCOMPARE(count_set(canvas->mask()), all - 100 * 50);
    QVERIFY((canvas->maskRegion() ^ (QRegion(0, 0, 800, 600) - QRegion(10, 20, 100, 50))).isEmpty());
    QCOMPARE(canvas->undoCount(), 1); // selection changes record no undo step
}

void TestEditMenu::similarShortcutsStayApart()
{
    press(Qt::Key_N);
    Canvas* canvas = window->document();
    const int undoSteps = canvas->undoCount();

    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(count_set(canvas->mask()), 800 * 600);
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    QVERIFY(!window->previousFilter());
    QCOMPARE(canvas->undoCount(), undoSteps);
    press(Qt::Key_D);

    press(Qt::Key_I);
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
    QVERIFY(window->previousFilter());
    QCOMPARE(count_set(canvas->mask()), 0);
    QCOMPARE(canvas->tool(), window->toolNamed("brush"));

    // The same key without Ctrl only switches the tool; the picture must stay black.
    windowdriver::press(window, Qt::Key_I);
    QCOMPARE(canvas->tool(), window->toolNamed("eyedropper"));
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
}

void TestEditMenu::lastRepeatsAcrossDocuments()
{
    press(Qt::Key_N);
    Canvas* canvas = window->document();
    const int undoSteps = canvas->undoCount();
    press(Qt::Key_F); // nothing has run yet
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    QCOMPARE(canvas->undoCount(), undoSteps);

    press(Qt::Key_I);
    press(Qt::Key_F); // inverts back
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    // Two runs give two undo steps, although the picture is back to where it began.
    QCOMPARE(canvas->undoCount(), undoSteps + 2);

    // Without this the next Ctrl+N would stop at the unsaved-changes prompt.
    canvas->setChanged(false);
    press(Qt::Key_N);
    QVERIFY(window->document() != canvas);
    // The new document is white and comes out black, so the remembered filter belongs to the
    // window and outlives the document it first ran on.
    press(Qt::Key_F);
    COMPARE_IMAGES(window->document()->image(), filled(0xff000000));
}

void TestEditMenu::cancelledParameterStillBecomesLast()
{
    press(Qt::Key_N);
    Canvas* canvas = window->document();
    canvas->image().fill(0xffc86432);
    // A deep copy, so nothing painted on the canvas later can reach it.
    const QImage before = canvas->image().copy();
    const int undoSteps = canvas->undoCount();

    windowdriver::Seen dialog;
    windowdriver::answerNext("SliderDialog", [&dialog](QWidget* modal) {
        windowdriver::record(modal, &dialog);
        static_cast<QDialog*>(modal)->reject();
    });
    windowdriver::menuAction(window, "Morlify")->trigger();
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.title, QString("Morlify"));
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undoSteps);
    // The filter counts as the last one although its dialog was cancelled and neither the picture
    // nor the undo count changed.
    Filter* morlify = window->previousFilter();
    QVERIFY(morlify);

    // "Last" repeats it with its remembered value, asking nothing.
    windowdriver::Seen asked;
    windowdriver::watchForModal(&asked);
    press(Qt::Key_F);
    QTest::qWait(10);
    QVERIFY2(!asked.shown, qPrintable(asked.className));
    // This time the filter does run: one more undo step, and a picture that differs from the one
    // before.
    QCOMPARE(canvas->undoCount(), undoSteps + 1);
    QVERIFY(testutil::imageDifference(canvas->image(), before) != QString());
    QCOMPARE(window->previousFilter(), morlify);
}

// The menu shows only Ctrl+R for Redo; the other two combinations must do the same.
void TestEditMenu::undoAndRedo_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+R") << Qt::Key_R << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Z") << Qt::Key_Z << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Y") << Qt::Key_Y << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void TestEditMenu::undoAndRedo()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    press(Qt::Key_N);
    Canvas* canvas = window->document();
    press(Qt::Key_I);
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    // Redo must bring back the black picture that the undo has just taken away.
    press(key, modifiers);
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
}

QTEST_MAIN(TestEditMenu)
#include "tst_shell_editmenu.moc"
