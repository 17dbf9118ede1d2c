#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QMenuBar>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

// Has the size and pixel format of a new document, so it can be compared with a canvas image
// directly. The fill stores the raw value, and the opaque colours passed here are the same
// premultiplied or not.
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
    void noKeyIsBoundTwice();
    void lastRepeatsAcrossDocuments();
    void cancelledParameterStillBecomesLast();
    void undoAndRedo_data();
    void undoAndRedo();

private:
    // Ctrl is the default, so press(Qt::Key_I) means Ctrl+I. For the bare key the tests call
    // windowdriver::press() themselves.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        windowdriver::press(window, key, modifiers);
    }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

// Builds the fixture anew for each test and data row, so no remembered filter or clipboard-driven
// menu state is taken over from an earlier window.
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

// Compares the whole table three times: without a document, with one, and after closing it again,
// when it must equal the first.
void TestEditMenu::menuTable()
{
    // "-" is a separator; the shortcut follows a tab; "+" marks the commands
    // that work, the others are disabled: here with no document open and an
    // empty clipboard.
    QApplication::clipboard()->clear();
    const QStringList expected = {
        "&File: New...\tCtrl+N +", "&File: Open...\tCtrl+O +", "&File: Open &Recent", "&File: Save\tCtrl+S",
        "&File: Save As...\tCtrl+Shift+S", "&File: Close\tCtrl+W", "&File: - +", "&File: Quit\tCtrl+Q +",
        "&Edit: Undo\tCtrl+Z", "&Edit: Redo\tCtrl+R", "&Edit: - +",
        "&Edit: Cut\tCtrl+X", "&Edit: Copy\tCtrl+C", "&Edit: Copy Merged\tCtrl+Shift+C", "&Edit: Paste\tCtrl+V",
        "&Edit: Paste into New Layer\tCtrl+Alt+V", "&Edit: Paste as New Image\tCtrl+Shift+V", "&Edit: - +", "&Edit: Select All\tCtrl+A",
        "&Edit: Clear Selection\tCtrl+D", "&Edit: Invert Selection\tCtrl+Shift+I",
        "&Image: Crop to Selection\tCtrl+Shift+X", "&Image: Resize Image...", "&Image: Canvas Size...",
        "&Image: - +", "&Image: Rotate 90\u00b0 Clockwise", "&Image: Rotate 90\u00b0 Counter-clockwise",
        "&Image: Rotate 180\u00b0", "&Image: - +", "&Image: Flip Horizontal", "&Image: Flip Vertical",
        "&Layers: Add New Layer\tCtrl+Shift+N", "&Layers: Duplicate Layer\tCtrl+Shift+D",
        "&Layers: Delete Layer\tCtrl+Shift+Del", "&Layers: Merge Layer Down\tCtrl+M",
        "&Layers: Flatten\tCtrl+Shift+F", "&Layers: - +", "&Layers: Import from File...", "&Layers: - +",
        "&Layers: Move Layer Up", "&Layers: Move Layer Down", "&Layers: - +", "&Layers: Layer Properties...\tF4",
        "&Adjustments: Auto Level\tCtrl+Shift+L", "&Adjustments: Black and White\tCtrl+Shift+G",
        "&Adjustments: Brightness / Contrast", "&Adjustments: Hue / Saturation\tCtrl+U",
        "&Adjustments: Levels\tCtrl+L", "&Adjustments: Posterize", "&Adjustments: Sepia\tCtrl+Shift+E",
        "&Adjustments: Threshold",
        "&View: Zoom In\tCtrl+=", "&View: Zoom Out\tCtrl+-", "&View: Actual Size\tCtrl+0",
        "&View: Fit in Window\tCtrl+9",
        "Filte&rs: Last\tCtrl+F", "Filte&rs: - +", "Filte&rs: Morlert\tCtrl+I", "Filte&rs: Morlelate",
        "Filte&rs: Morlify", "Filte&rs: Morlelure", "Filte&rs: Morlonimate", "Filte&rs: - +",
        "Filte&rs: Gaussian Blur", "Filte&rs: Unsharp Mask", "Filte&rs: Median", "Filte&rs: Add Noise",
        "Filte&rs: Edge Detect", "Filte&rs: Pixelate",
        "&Help: About +",
    };
    const auto table = [this]() {
        QStringList rows;
        // Goes one level deep: a submenu such as Open Recent counts as one row, and its own
        // entries are not listed.
        for (QAction* menuEntry : window->menuBar()->actions()) {
            for (QAction* action : menuEntry->menu()->actions()) {
                QString row = menuEntry->text() + ": " + (action->isSeparator() ? "-" : action->text());
                // Portable text keeps names like "Ctrl+N" the same on each platform and in each
                // language.
                if (!action->shortcut().isEmpty())
                    row += "\t" + action->shortcut().toString(QKeySequence::PortableText);
                if (action->isEnabled())
                    row += " +";
                rows << row;
                // Adds a row that the expected list does not have, so an entry in an action group
                // makes the comparison fail.
                if (action->actionGroup())
                    rows << "in a group: " + action->text();
            }
        }
        return rows;
    };
    QCOMPARE(table(), expected);

    // With a document every command is enabled but Open Recent (while it has
    // no entries), the paste commands (while the clipboard holds no image),
    // Crop (while nothing is selected) and the layer commands that need more
    // than one layer.
    press(Qt::Key_N);
    const QStringList waiting = {"Open &Recent",
                                 "Paste\tCtrl+V",
                                 "Paste into New Layer\tCtrl+Alt+V",
                                 "Paste as New Image\tCtrl+Shift+V",
                                 "Crop to Selection\tCtrl+Shift+X",
                                 "Delete Layer\tCtrl+Shift+Del",
                                 "Merge Layer Down\tCtrl+M",
                                 "Flatten\tCtrl+Shift+F",
                                 "Move Layer Up",
                                 "Move Layer Down"};
    QStringList enabled;
    for (const QString& row : expected) {
        // The leading ": " ties the match to the start of the entry's text, so a longer entry that
        // merely ends the same way is not taken for a waiting one.
        const bool waits = std::any_of(waiting.begin(), waiting.end(),
                                       [&row](const QString& entry) { return row.endsWith(": " + entry); });
        // "&File: Save" with its shortcut gains " +", the Paste row stays as it is because it
        // waits, and the New row already has its mark.
        enabled << (row.endsWith(" +") || waits ? row : row + " +");
    }
    QCOMPARE(table(), enabled);
    press(Qt::Key_W);
    QCOMPARE(table(), expected);
}

// Sends undo, redo, selection and filter commands to a window without a document. They must not
// open a dialog, create a canvas or leave a filter to repeat.
void TestEditMenu::commandsWithoutDocumentDoNothing()
{
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_R, Qt::Key_A, Qt::Key_D, Qt::Key_F, Qt::Key_I})
        press(key);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    windowdriver::Seen seen;
    for (const char* name : {"Morlelate", "Morlify", "Morlelure", "Morlonimate"}) {
        windowdriver::watchForModal(&seen);
        // The entry is disabled without a document, and Qt does not emit triggered() for a
        // disabled action.
        windowdriver::menuAction(window, name)->trigger();
        QTest::qWait(10);
    }
    QVERIFY2(!seen.shown, qPrintable(seen.className));
    QVERIFY(!window->canvas());
    QVERIFY(!window->previousFilter());
}

void TestEditMenu::selectionCommands()
{
    press(Qt::Key_N);
    Canvas* canvas = window->canvas();
    const int all = 800 * 600;
    QCOMPARE(count_set(canvas->mask()), 0);

    press(Qt::Key_A);
    QCOMPARE(count_set(canvas->mask()), all);
    QVERIFY(!canvas->isMaskEmpty());
    // The exclusive-or of two regions is empty exactly when they cover the same pixels, so this
    // checks the shape where the count checks the amount.
    QVERIFY((canvas->maskRegion() ^ QRegion(0, 0, 800, 600)).isEmpty());

    press(Qt::Key_D);
    QCOMPARE(count_set(canvas->mask()), 0);
    QVERIFY(canvas->isMaskEmpty());

    // A 100 x 50 selection, inverted, leaves everything else selected.
    select_rect(canvas, QRect(10, 20, 100, 50));
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // 480000 pixels less 5000 leaves 475000 selected.
    QCOMPARE(count_set(canvas->mask()), all - 100 * 50);
    QVERIFY((canvas->maskRegion() ^ (QRegion(0, 0, 800, 600) - QRegion(10, 20, 100, 50))).isEmpty());
    QCOMPARE(canvas->undoCount(), 1); // selection changes record no undo step
}

void TestEditMenu::similarShortcutsStayApart()
{
    press(Qt::Key_N);
    Canvas* canvas = window->canvas();
    const int undoSteps = canvas->undoCount();

    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // Inverting an empty selection selects the whole image.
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

    windowdriver::press(window, Qt::Key_I);
    QCOMPARE(canvas->tool(), window->toolNamed("eyedropper"));
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
}

// Every key of every menu entry and tool, the standard keys with all their
// alternatives (Cut is also Shift+Del), belongs to one action alone.
void TestEditMenu::noKeyIsBoundTwice()
{
    // Maps each key to the text of the first action found with it, so a clash can name both
    // actions.
    QHash<QKeySequence, QString> owner;
    for (QAction* action : window->findChildren<QAction*>()) {
        // Uses the full list, since shortcut() would give just the first key and hide clashes
        // among the alternatives.
        for (const QKeySequence& key : action->shortcuts()) {
            const QString name = action->text();
            QVERIFY2(!owner.contains(key), qPrintable(key.toString() + ": " + owner.value(key) + " and " + name));
            owner.insert(key, name);
        }
    }
    // These lookups also prove that the map was filled; with no actions found the loop above would
    // pass without checking anything.
    QCOMPARE(owner.value(QKeySequence("Ctrl+Shift+X")), QString("Crop to Selection"));
    QCOMPARE(owner.value(QKeySequence("Ctrl+Shift+I")), QString("Invert Selection"));
    QCOMPARE(owner.value(QKeySequence("Ctrl+X")), QString("Cut"));
}

// The filter to repeat is remembered by the window and not by the document, so it outlives the
// canvas it was first used on.
void TestEditMenu::lastRepeatsAcrossDocuments()
{
    press(Qt::Key_N);
    Canvas* canvas = window->canvas();
    const int undoSteps = canvas->undoCount();
    press(Qt::Key_F); // nothing has run yet
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    QCOMPARE(canvas->undoCount(), undoSteps);

    press(Qt::Key_I);
    press(Qt::Key_F); // inverts back
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    // The first run and its repeat record one undo step each, though together they restore the
    // white picture.
    QCOMPARE(canvas->undoCount(), undoSteps + 2);

    // Without this New would ask about the changed document, and no answer is queued for that
    // prompt.
    canvas->setChanged(false);
    press(Qt::Key_N);
    QVERIFY(window->canvas() != canvas);
    press(Qt::Key_F);
    COMPARE_IMAGES(window->canvas()->image(), filled(0xff000000));
}

// Cancelling the parameter dialog leaves the picture and the undo history alone, yet the filter
// still becomes the one Ctrl+F repeats.
void TestEditMenu::cancelledParameterStillBecomesLast()
{
    press(Qt::Key_N);
    Canvas* canvas = window->canvas();
    canvas->image().fill(0xffc86432);
    const QImage before = canvas->image().copy();
    const int undoSteps = canvas->undoCount();

    windowdriver::Seen dialog;
    // The handler rejects the dialog, which is what lets trigger() below return.
    windowdriver::answerNext("ParameterDialog", [&dialog](QWidget* modal) {
        windowdriver::record(modal, &dialog);
        static_cast<QDialog*>(modal)->reject();
    });
    windowdriver::menuAction(window, "Morlify")->trigger();
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.title, QString("Morlify"));
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undoSteps);
    Filter* morlify = window->previousFilter();
    QVERIFY(morlify);

    // "Last" repeats it with its remembered value, asking nothing.
    windowdriver::Seen asked;
    windowdriver::watchForModal(&asked);
    press(Qt::Key_F);
    QTest::qWait(10);
    QVERIFY2(!asked.shown, qPrintable(asked.className));
    QCOMPARE(canvas->undoCount(), undoSteps + 1);
    // imageDifference() gives an empty text for equal images, so any other text means that the
    // repeat changed the picture.
    QVERIFY(testutil::imageDifference(canvas->image(), before) != QString());
    QCOMPARE(window->previousFilter(), morlify);
}

// The menu shows Ctrl+R for Redo; the other two rows are further keys that must do the same.
void TestEditMenu::undoAndRedo_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Ctrl+R") << Qt::Key_R << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Z") << Qt::Key_Z << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Y") << Qt::Key_Y << Qt::KeyboardModifiers(Qt::ControlModifier);
}

// Inverts white to black, undoes it and redoes it. The white check in between matters, because
// without it a dead undo and a dead redo would still end in black.
void TestEditMenu::undoAndRedo()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    press(Qt::Key_N);
    Canvas* canvas = window->canvas();
    press(Qt::Key_I);
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), filled(0xffffffff));
    press(key, modifiers);
    COMPARE_IMAGES(canvas->image(), filled(0xff000000));
}

QTEST_MAIN(TestEditMenu)
#include "tst_shell_editmenu.moc"
