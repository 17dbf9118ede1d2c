/*
 * Drives the main window through key presses, a menu entry and prearranged dialog answers, and
 * checks what becomes of its document: canvas, title, file name and changed state. QtTest calls
 * init() and cleanup() around each test and data row, so no window carries over from one to the
 * next. A dialog holds up the command that opened it, so a test queues the answer first, then
 * sends the command, and reads what the handler noted in a Seen once the command has returned.
 * Cases that expect no dialog set a watcher in place of an answer.
 */
#include "canvas.h"
#include "mainwindow.h"
#include "pictures.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QActionGroup>
#include <QBuffer>
#include <QFileSystemModel>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <optional>

using windowdriver::Seen;

// The window's document commands, title rules, unsaved-changes prompt and key
// forwarding, driven through its shortcuts and dialogs.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleRules_data();
    void titleRules();
    void startsWithoutDocument();
    void newThenClose();
    void firstCanvasTakesPlaceholderSizeAndResetsLater();
    void openShowsFileNameAsTitle();
    void openFailureLeavesDocument_data();
    void openFailureLeavesDocument();
    void cancelledOpenLeavesDocument();
    void fileDialogsCannotChangeFiles_data();
    void fileDialogsCannotChangeFiles();
    void unsavedChangesPrompt_data();
    void unsavedChangesPrompt();
    void promptSaveCancelledAbandonsCommand();
    void unchangedDocumentIsNotAsked_data();
    void unchangedDocumentIsNotAsked();
    void openAsksBeforeItsDialog();
    void undoAfterSaveAsks_data();
    void undoAfterSaveAsks();
    void quitAsksAndCanBeCalledOff_data();
    void quitAsksAndCanBeCalledOff();
    void keysWithoutDocumentDoNothing();
    void keysReachTheCanvas();
    void aboutBox();
    void statusStays();

private:
    // Sends "new", "open" and "close" as Ctrl+N, Ctrl+O and Ctrl+W, but "closewindow" as a direct
    // close() call. Dialog answers must be queued beforehand. An unknown name fails the test,
    // though QFAIL returns from this helper alone and the caller runs on.
    void runCommand(const QString& command);
    // A new document edited, saved as "saved.png", then undone (and redone
    // when `redo`), all through the keys.
    void editSaveUndo(bool redo);

    // Optional, so that init() can build a new fixture for each test and cleanup() can destroy it
    // while the test object itself lives on.
    std::optional<WindowFixture> fixture;
    // Borrowed from the fixture and fetched again in init(), so it belongs to the fixture of the
    // current test or data row.
    MainWindow* window = nullptr;
};

// A failed check here makes QtTest skip the test function, so the tests can rely on a ready window
// without checking for it again.
void TestMainWindow::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

// Runs after a failed test as well, so a window left with a changed document does not reach the
// next test.
void TestMainWindow::cleanup()
{
    fixture.reset();
}

// "new", "open", "close" and "closewindow" as the user gives them.
void TestMainWindow::runCommand(const QString& command)
{
    if (command == "new")
        windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    else if (command == "close")
        windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    else if (command == "open")
        windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    else if (command == "closewindow")
        window->close();
    else
        QFAIL(qPrintable("unknown command " + command));
}

// A null name gives an empty title, an empty one "Untitled", and a path its last part. The
// modified flag adds a star at the end.
void TestMainWindow::titleRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("title");
    // This row and the next differ only in isNull(), since a null and an empty QString compare
    // equal.
    QTest::newRow("null") << QString() << false << QString("");
    QTest::newRow("empty") << QString("") << false << QString("Untitled");
    QTest::newRow("empty, modified") << QString("") << true << QString("Untitled*");
    QTest::newRow("bare name") << QString("photo.png") << false << QString("photo.png");
    QTest::newRow("with folders") << QString("/home/user/pictures/photo.jpg") << false
                                  << QString("photo.jpg");
    QTest::newRow("relative") << QString("pictures/cat.webp") << false << QString("cat.webp");
    // The window's own modified marker is "[*]": in a name it is just text.
    QTest::newRow("marker in the name") << QString("/tmp/a[*]b.png") << false << QString("a[*]b.png");
    QTest::newRow("marker in the name, modified")
        << QString("a[*]b.png") << true << QString("a[*]b.png*");
    // Qt reads a doubled "[*]" as one literal marker. If the name were simply followed by the
    // window's own marker, "shot[*][*]" would show as "shot[*]" and lose the star.
    QTest::newRow("name ending in the marker, modified")
        << QString("shot[*]") << true << QString("shot[*]*");
    // Handed to Qt as it stands, the pair would shrink to one marker and the title would read
    // "x[*]y.png".
    QTest::newRow("doubled marker in the name")
        << QString("x[*][*]y.png") << false << QString("x[*][*]y.png");
    QTest::newRow("half a marker before the marker")
        << QString("x[*[*]].png") << true << QString("x[*[*]].png*");
}

// Sets canvas, name and flag directly, without any dialog, so that just the rule from name to
// title is tested.
void TestMainWindow::titleRules()
{
    QFETCH(QString, name);
    QFETCH(bool, modified);
    QFETCH(QString, title);
    // The name is the document's.
    window->setCanvas(new Canvas);
    // Starts from a title that no row expects. Otherwise the null row, which wants an empty title,
    // could pass even if setFilename() wrote nothing.
    window->setWindowTitle("something else");
    window->setFilename(name);
    window->setWindowModified(modified);
    QCOMPARE(windowdriver::shownTitle(window), title);
    QCOMPARE(window->fileName(), name);
    // Comparing the strings cannot tell null from empty, so the difference between no name and an
    // untitled document is checked by itself.
    QCOMPARE(window->fileName().isNull(), name.isNull());
}

// With no document the window still has a central widget, a placeholder that is not a Canvas. The
// file name is null and not just empty, which sets this state apart from an untitled document.
void TestMainWindow::startsWithoutDocument()
{
    QVERIFY(!window->canvas());
    QVERIFY(window->fileName().isNull());
    QCOMPARE(windowdriver::shownTitle(window), QString());
    QVERIFY(window->centralWidget());
    QVERIFY(!qobject_cast<Canvas*>(window->centralWidget()));
    QVERIFY(window->statusBar());
}

// Goes through New, New, Close, Close, and checks after each step which canvas lives and what the
// title says.
void TestMainWindow::newThenClose()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    QVERIFY(canvas);
    // The canvas sits inside the central widget and is not the central widget itself.
    QCOMPARE(canvas->parentWidget(), window->centralWidget());
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
    // Empty but not null is what makes the title "Untitled"; a null name would leave it blank.
    QVERIFY(!window->fileName().isNull());
    QVERIFY(window->fileName().isEmpty());
    QCOMPARE(canvas->image().size(), QSize(800, 600));
    QVERIFY(!canvas->isChanged());

    // A second New replaces the document at once.
    QPointer<Canvas> first(canvas);
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(window->canvas());
    QVERIFY(window->canvas() != canvas);
    // A QPointer turns null when its object is deleted, so the old canvas must be gone by the time
    // the key press returns. No prompt comes up, because the first document is unchanged.
    QVERIFY(first.isNull());

    QPointer<Canvas> second(window->canvas());
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->canvas());
    QVERIFY(second.isNull());
    QVERIFY(window->fileName().isNull());
    QCOMPARE(windowdriver::shownTitle(window), QString());
    QVERIFY(!qobject_cast<Canvas*>(window->centralWidget()));

    // Close with nothing open does nothing.
    QWidget* placeholder = window->centralWidget();
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    // The very same placeholder has to remain; a needless Close must not build another one.
    QCOMPARE(window->centralWidget(), placeholder);
    QCOMPARE(windowdriver::shownTitle(window), QString());
}

// Separates what holds as soon as the key press returns, the canvas size, from what settles later
// in the event loop, the view.
void TestMainWindow::firstCanvasTakesPlaceholderSizeAndResetsLater()
{
    // Read before New, because the canvas takes the placeholder's place. An empty size would make
    // the comparison below worthless.
    const QSize placeholderSize = window->centralWidget()->size();
    QVERIFY(!placeholderSize.isEmpty());
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->size(), placeholderSize);
    // The view is reset on the next event-loop pass: 1:1, the image centred.
    QTRY_COMPARE(canvas->viewRect().size(), QSizeF(canvas->size()));
    // The image centre is (400, 300), and half the canvas size is taken off with integer division.
    // A canvas of 600 x 401 starts at (100, 100); one 1000 wide starts at x = -100, left of the
    // image.
    QCOMPARE(canvas->viewRect().topLeft(),
             QPointF(400 - canvas->width() / 2, 300 - canvas->height() / 2));
}

// The file lies in a subfolder, so the title "small.png" can be told apart from the full path kept
// in fileName().
void TestMainWindow::openShowsFileNameAsTitle()
{
    const QString folder = fixture->filePath("pictures");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/small.png";
    QImage picture(40, 30, QImage::Format_ARGB32);
    // At alpha 128 a green of 200 is stored premultiplied as about 100, so an opened image that
    // skipped the conversion would not match the expected one.
    picture.fill(QColor(10, 200, 30, 128));
    QVERIFY(picture.save(path));

    Seen seen;
    // Has to be queued before the key press, which does not return until the dialog is closed.
    windowdriver::answerFileDialog(path, &seen);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Open Image"));
    QVERIFY(window->canvas());
    QCOMPARE(windowdriver::shownTitle(window), QString("small.png"));
    QCOMPARE(window->fileName(), path);
    COMPARE_IMAGES(window->canvas()->image(),
                   picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Each row breaks the file in another way and names a word that the warning must contain.
void TestMainWindow::openFailureLeavesDocument_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QByteArray png;
    {
        // The inner block destroys the buffer before the rows below read the bytes it wrote into
        // png.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(pictures::photo(64, 64).save(&buffer, "PNG"));
    }
    QTest::newRow("text file") << QByteArray("just some words, not a picture\n")
                               << QString("not an image");
    QTest::newRow("empty file") << QByteArray() << QString("empty");
    // The first half still begins with the PNG signature, so the file is recognised as an image
    // and fails later, where its data ends. That is why the reason differs from the text file's.
    QTest::newRow("truncated png") << png.left(png.size() / 2) << QString("damaged");
}

// Opens a bad file over an existing document and checks that the canvas, its pixels, the title and
// the name all stay as they were.
void TestMainWindow::openFailureLeavesDocument()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // The name ends in .png for each row, so the differing reasons must come from the content and
    // not from the extension.
    const QString path = fixture->filePath("broken.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    // Painting straight into the image does not mark the document changed, so Open goes to its
    // dialog without asking first. The colour identifies the old picture afterwards.
    canvas->image().fill(0xff336699);

    Seen fileDialog;
    Seen warning;
    // The warning appears while the key press below is still running, so its answer is queued by
    // the callback handed over here; after the press it would be too late.
    windowdriver::answerFileDialog(path, &fileDialog, [&warning]() {
        windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    });
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);

    QVERIFY(fileDialog.shown);
    QVERIFY(warning.shown);
    QCOMPARE(warning.className, QString("QMessageBox"));
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(path)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    QCOMPARE(window->canvas(), canvas);
    QCOMPARE(canvas->parentWidget(), window->centralWidget());
    QCOMPARE(canvas->image().pixel(0, 0), 0xff336699u);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
    QVERIFY(window->fileName().isEmpty());
    // Checked apart from isEmpty(), which is also true of a null name, the sign of a window
    // without a document.
    QVERIFY(!window->fileName().isNull());
}

// The new document is unchanged, so the only dialog to answer is Open's own. Cancelling must keep
// the same canvas object, not merely an equal picture.
void TestMainWindow::cancelledOpenLeavesDocument()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    Seen seen;
    windowdriver::cancelFileDialog(&seen);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(seen.shown);
    QCOMPARE(window->canvas(), canvas);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
}

void TestMainWindow::fileDialogsCannotChangeFiles_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("open") << int(Qt::Key_O) << QString("Open Image");
    QTest::newRow("save") << int(Qt::Key_S) << QString("Save Image");
}

// The dialogs only pick a name: their file list takes no drops (a stray drag
// would move a folder) and no renaming, and their menus offer no deleting.
void TestMainWindow::fileDialogsCannotChangeFiles()
{
    QFETCH(int, key);
    QFETCH(QString, title);
    const QString folder = fixture->filePath("dialog");
    QVERIFY(QDir().mkpath(folder + "/inner"));
    // Save is disabled without a document, and a fresh one is unchanged, so neither key leads to
    // the unsaved-changes prompt first.
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);

    Seen seen;
    // The start values stand for failure: if the dialog never comes up, readOnly stays false and
    // the folder has no flags.
    bool readOnly = false;
    Qt::ItemFlags folderFlags;
    // The handler just collects values and the checks follow after the key press, since a failing
    // check macro inside a lambda would return from the lambda alone.
    windowdriver::answerNext("QFileDialog", [&](QWidget* modal) {
        windowdriver::record(modal, &seen);
        auto* dialog = static_cast<QFileDialog*>(modal);
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        dialog->setDirectory(folder);
        auto* model = dialog->findChild<QFileSystemModel*>();
        // Without a model the flags stay empty, which the enabled check further down reports.
        if (model) {
            const QModelIndex inner = model->index(folder + "/inner");
            // The permissions arrive from the model's gatherer thread.
            if (QTest::qWaitFor([&] { return model->permissions(inner) != 0; }))
                folderFlags = model->flags(inner);
        }
        // Ends the dialog without a choice, so that the key press can return and no file is opened
        // or saved.
        static_cast<QDialog*>(dialog)->reject();
    });
    windowdriver::press(window, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, title);
    QVERIFY(readOnly);
    // Must come before the two checks below: flags that were never filled in contain neither drop
    // nor edit and would pass both.
    QVERIFY2(folderFlags & Qt::ItemIsEnabled, "the folder was not found in the dialog's list");
    QVERIFY2(!(folderFlags & Qt::ItemIsDropEnabled), "a folder in the dialog takes drops");
    QVERIFY2(!(folderFlags & Qt::ItemIsEditable), "a folder in the dialog can be renamed");
    QVERIFY(QFileInfo(folder + "/inner").isDir());
}

// Three commands times three answers give nine rows. Save and Discard let the command go on;
// Cancel stops it.
void TestMainWindow::unsavedChangesPrompt_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");

    for (const char* command : {"new", "close", "closewindow"}) {
        QTest::addRow("%s, save", command) << QString(command) << int(QMessageBox::Save) << true;
        QTest::addRow("%s, discard", command) << QString(command) << int(QMessageBox::Discard) << true;
        QTest::addRow("%s, cancel", command) << QString(command) << int(QMessageBox::Cancel) << false;
    }
}

// Sends a command to a changed document, answers the prompt, and then checks both the saved file
// and whether the command went on.
void TestMainWindow::unsavedChangesPrompt()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);

    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QPointer<Canvas> canvas(window->canvas());
    // The colour is looked for again in the saved file and tells the old picture from the white
    // one that New brings.
    canvas->image().fill(0xff102030);
    canvas->setChanged(true);
    const QString savePath = fixture->filePath("kept.png");

    Seen prompt;
    Seen saveDialog;
    // Handled by hand because the buttons are checked before one is clicked. A window that is no
    // message box is closed, so the command does not hang, and the empty text then fails the
    // comparison below.
    testutil::answerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        prompt.shown = true;
        prompt.text = box ? box->text() : QString();
        if (!box) {
            modal->close();
            return;
        }
        QCOMPARE(box->standardButtons(),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // Queued before the click, because the click is what lets the command move on to the save
        // dialog.
        if (answer == QMessageBox::Save)
            windowdriver::answerFileDialog(savePath, &saveDialog);
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    runCommand(command);

    QVERIFY(prompt.shown);
    QCOMPARE(prompt.text, QString("Save changes to Untitled?"));
    // For Discard and Cancel no save dialog may appear, so this Seen must still be untouched and
    // no file may exist.
    QCOMPARE(saveDialog.shown, answer == QMessageBox::Save);
    QCOMPARE(saveDialog.title, answer == QMessageBox::Save ? QString("Save Image") : QString());
    QCOMPARE(QFileInfo::exists(savePath), answer == QMessageBox::Save);
    if (answer == QMessageBox::Save)
        QCOMPARE(QImage(savePath).pixel(5, 5), 0xff102030u);

    // After Cancel the same canvas remains, still marked changed, so the next command would ask
    // again.
    if (!goesOn) {
        QCOMPARE(window->canvas(), canvas.data());
        QVERIFY(canvas->isChanged());
        QVERIFY(window->isVisible());
        return;
    }
    if (command == "new") {
        QVERIFY(window->canvas());
        QVERIFY(canvas.isNull());
        QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
        // White shows that the picture is a fresh one and not the old colour carried over.
        QCOMPARE(window->canvas()->image().pixel(5, 5), 0xffffffffu);
    } else if (command == "close") {
        QVERIFY(!window->canvas());
        QVERIFY(canvas.isNull());
    } else {
        // The closed window object still exists and can be queried, so visibility tells whether
        // the close went through.
        QVERIFY(!window->isVisible());
    }
}

// Choosing Save and then cancelling the file dialog must count as cancelling the whole command. If
// Close went on regardless, the unsaved picture would be lost.
void TestMainWindow::promptSaveCancelledAbandonsCommand()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    canvas->setChanged(true);
    Seen saveDialog;
    testutil::answerNextModal([&](QWidget* modal) {
        // The cancel is queued first, for the click on Save leads straight to the file dialog.
        windowdriver::cancelFileDialog(&saveDialog);
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Save)->click();
    });
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(saveDialog.shown);
    QCOMPARE(window->canvas(), canvas);
    QVERIFY(canvas->isChanged());
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));
}

void TestMainWindow::unchangedDocumentIsNotAsked_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("new") << QString("new");
    QTest::newRow("close") << QString("close");
    QTest::newRow("closewindow") << QString("closewindow");
}

// A fresh document has nothing to lose, so the command must run at once with no dialog at all.
void TestMainWindow::unchangedDocumentIsNotAsked()
{
    QFETCH(QString, command);
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QPointer<Canvas> canvas(window->canvas());
    QVERIFY(!canvas->isChanged());

    Seen seen;
    windowdriver::watchForModal(&seen);
    runCommand(command);
    // Gives the event loop time to deliver a dialog that might come up late, before its absence is
    // checked.
    QTest::qWait(20);
    QVERIFY2(!seen.shown, qPrintable(seen.className));
    if (command == "closewindow")
        QVERIFY(!window->isVisible());
    else
        QVERIFY(canvas.isNull());
}

void TestMainWindow::openAsksBeforeItsDialog()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    canvas->setChanged(true);
    Seen prompt;
    Seen fileDialog;
    // The watcher starts from the callback, once the prompt is being answered. Started earlier, it
    // could take the prompt itself for the file dialog.
    windowdriver::answerMessageBox(QMessageBox::Cancel, &prompt,
                                   [&fileDialog]() { windowdriver::watchForModal(&fileDialog); });
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QTest::qWait(20);
    QVERIFY(prompt.shown);
    QCOMPARE(prompt.className, QString("QMessageBox"));
    QVERIFY(!fileDialog.shown);
    QCOMPARE(window->canvas(), canvas);
}

void TestMainWindow::editSaveUndo(bool redo)
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    // Records the white picture before the fill, so that the undo below has a state to go back to.
    QVERIFY(canvas->undoSnapshot());
    canvas->image().fill(0xff102030);
    windowdriver::answerFileDialog(fixture->filePath("saved.png"));
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    // Saving clears the changed flag, so whatever the callers find afterwards stems from the undo
    // and redo.
    QVERIFY(!canvas->isChanged());
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(canvas->image().pixel(5, 5), 0xffffffffu);
    if (redo)
        windowdriver::press(window, Qt::Key_R, Qt::ControlModifier);
}

// Each of the four commands runs once on the undone picture, where a prompt is due, and once on
// the redone one, where it is not.
void TestMainWindow::undoAfterSaveAsks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("redo");
    for (const char* command : {"new", "open", "close", "closewindow"}) {
        QTest::addRow("%s after undo", command) << QString(command) << false;
        QTest::addRow("%s after undo and redo", command) << QString(command) << true;
    }
}

// The picture after an undo differs from the file just saved; redo brings
// back the saved one.
void TestMainWindow::undoAfterSaveAsks()
{
    QFETCH(QString, command);
    QFETCH(bool, redo);
    editSaveUndo(redo);
    QPointer<Canvas> canvas(window->canvas());
    // The flag follows the saved state: after the undo it is set and the title is "saved.png*",
    // after the redo it is clear and the star is gone.
    QCOMPARE(canvas->isChanged(), !redo);
    QCOMPARE(windowdriver::shownTitle(window), redo ? QString("saved.png") : QString("saved.png*"));

    Seen seen;
    if (!redo) {
        windowdriver::answerMessageBox(QMessageBox::Cancel, &seen);
        runCommand(command);
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QString("Save changes to saved.png?"));
        QCOMPARE(window->canvas(), canvas.data());
        QVERIFY(window->isVisible());
        return;
    }
    // With the saved picture restored, Open still shows its own dialog, which has to be cancelled,
    // while the other commands should show none.
    if (command == "open")
        windowdriver::cancelFileDialog(&seen);
    else
        windowdriver::watchForModal(&seen);
    runCommand(command);
    QTest::qWait(20);
    if (command == "open") {
        // The class name proves that the first dialog was the file dialog and not the prompt.
        QCOMPARE(seen.className, QString("QFileDialog"));
        QCOMPARE(window->canvas(), canvas.data());
    } else {
        QVERIFY2(!seen.shown, qPrintable(seen.className));
        QVERIFY(command == "closewindow" ? !window->isVisible() : canvas.isNull());
    }
}

void TestMainWindow::quitAsksAndCanBeCalledOff_data()
{
    QTest::addColumn<bool>("undoAfterSave");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("exitCode");
    // 7 is the fallback exit code: the quit was called off and the loop went on.
    QTest::newRow("discard") << false << int(QMessageBox::Discard) << 0;
    QTest::newRow("cancel") << false << int(QMessageBox::Cancel) << 7;
    // Here the document is changed by undoing past the save and not by setting the flag, so the
    // prompt names saved.png.
    QTest::newRow("undo after save, cancel") << true << int(QMessageBox::Cancel) << 7;
}

// Runs a real event loop, since quitting shows its effect only as the return value of exec().
void TestMainWindow::quitAsksAndCanBeCalledOff()
{
    QFETCH(bool, undoAfterSave);
    QFETCH(int, answer);
    QFETCH(int, exitCode);
    if (undoAfterSave) {
        editSaveUndo(false);
    } else {
        windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
        window->canvas()->setChanged(true);
    }
    Canvas* canvas = window->canvas();
    const QString name = undoAfterSave ? QString("saved.png") : QString("Untitled");

    Seen prompt;
    // Fires once exec() is running. A quit requested before that would have no loop to end.
    QTimer::singleShot(0, qApp, [&]() {
        windowdriver::answerMessageBox(QMessageBox::StandardButton(answer), &prompt);
        windowdriver::press(window, Qt::Key_Q, Qt::ControlModifier);
    });
    // Ends the loop after 500 ms if the quit was called off; without it the cancel rows would
    // never return.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    fallback.start(500);
    // With this setting on, closing the last window could end the loop by itself, and exit code 0
    // would not prove that Quit did it. The old value is put back because it applies to the whole
    // application.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const int result = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);

    QVERIFY(prompt.shown);
    QCOMPARE(prompt.text, QString("Save changes to %1?").arg(name));
    QCOMPARE(result, exitCode);
    QCOMPARE(window->isVisible(), exitCode != 0);
    // Neither outcome deletes the canvas; quitting after Discard just closes the window.
    QCOMPARE(window->canvas(), canvas);
}

// Sends zoom, arrow, space, tool and bracket keys while there is no canvas to take them. They must
// neither create a document nor replace the placeholder.
void TestMainWindow::keysWithoutDocumentDoNothing()
{
    QWidget* placeholder = window->centralWidget();
    windowdriver::press(window, Qt::Key_Equal, Qt::ControlModifier);
    windowdriver::press(window, Qt::Key_Left);
    windowdriver::press(window, Qt::Key_Space);
    windowdriver::press(window, Qt::Key_B);
    windowdriver::press(window, Qt::Key_BracketRight);
    QVERIFY(!window->canvas());
    QCOMPARE(window->centralWidget(), placeholder);
    QCOMPARE(windowdriver::shownTitle(window), QString());
}

void TestMainWindow::keysReachTheCanvas()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    // Waits for the delayed view reset; a width read before it would be no sound base for the zoom
    // checks.
    QTRY_COMPARE(canvas->viewRect().size(), QSizeF(canvas->size()));
    const double width = canvas->viewRect().width();
    windowdriver::press(window, Qt::Key_Equal, Qt::ControlModifier);
    // Zooming in shows less of the image: a view 600 wide shrinks to 400, and Ctrl+0 brings it
    // back to 600.
    QCOMPARE(canvas->viewRect().width(), width / 1.5);
    windowdriver::press(window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(canvas->viewRect().width(), width);
}

void TestMainWindow::aboutBox()
{
    QAction* about = windowdriver::menuAction(window, "About");
    QVERIFY(about);
    Seen seen;
    // Queued before trigger(), which returns only after the box has been closed.
    windowdriver::answerMessageBox(QMessageBox::Ok, &seen);
    about->trigger();
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("About"));
    QCOMPARE(seen.text, QString("What morl?"));
}

void TestMainWindow::statusStays()
{
    window->setStatus("Brush size 32");
    QCOMPARE(window->statusBar()->currentMessage(), QString("Brush size 32"));
    // A message shown with a short timeout would be gone by now. Only the empty text set below
    // clears it.
    QTest::qWait(50);
    QCOMPARE(window->statusBar()->currentMessage(), QString("Brush size 32"));
    window->setStatus(QString());
    QCOMPARE(window->statusBar()->currentMessage(), QString());
}

// The class uses Q_OBJECT inside a .cpp file, so the generated moc source is included below, after
// the full class definition.
QTEST_MAIN(TestMainWindow)
#include "tst_shell_documents.moc"
