/*
 * Checks how pictures reach and leave the main window: startup arguments, drops, the Open and Save
 * dialogs, and the title that follows the document. init() gives each test a new window and a
 * readable corners.png in the fixture's folder. A modal dialog holds up the key press that opens
 * it, so a test first registers an answer or a watch with windowdriver, then triggers the action,
 * and last checks the Seen record that was filled meanwhile. Drops are checked with waiting
 * macros, since their effect may come after the event has been delivered.
 */
#include "canvas.h"
#include "commandline.h"
#include "imageformats.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSet>
#include <QtTest>

#include <memory>
#include <optional>

using windowdriver::Seen;

namespace {

// A 40 x 30 picture with a different colour in every corner.
QImage corner_picture()
{
    // The corners make a mirrored, turned or cropped load fail the comparison, which a plain fill
    // would not. Indices start at 0, so the last column is 39 and the last row 29.
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff808080);
    image.setPixel(0, 0, 0xffff0000);
    image.setPixel(39, 0, 0xff00ff00);
    image.setPixel(0, 29, 0xff0000ff);
    image.setPixel(39, 29, 0xffffff00);
    return image;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that can no longer be read from comparing equal to bytes read from
    // it earlier.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sends a drag of `urls` over the window's centre; returns whether it was accepted.
bool drag_enter(QWidget* window, const QMimeData& data)
{
    QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // sendEvent() returns after the window has handled the event, so its decision is already known
    // here.
    return enter.isAccepted();
}

void drop(QWidget* window, const QMimeData& data)
{
    QDropEvent event(QPointF(window->rect().center()), Qt::CopyAction, &data, Qt::NoButton,
                     Qt::NoModifier);
    // Returning from here does not mean the file is open; callers wait for the canvas, a message
    // or the file name.
    QApplication::sendEvent(window, &event);
}

// The caller owns the result. Events keep only a pointer to it, so it must live until the event
// has been sent.
QMimeData* urls_of(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

// Files from outside the program (command line, drag and drop), the formats
// of the file dialogs, the suffix rules of saving, and the modified marker in
// the title.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and around each row of a
    // data-driven one.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void startupOpensFirstFile_data();
    void startupOpensFirstFile();
    void startupWithBadFileWarns();

    void dropOpensFile();
    void dropAsksAboutUnsavedChanges();
    void dropOfBadFileWarns();
    void dragWithoutLocalFileIsRefused();

    void openDialogListsReadableFormats();
    void saveDialogListsWritableFormats();
    void suffixRules_data();
    void suffixRules();
    void addedSuffixAsksBeforeReplacing_data();
    void addedSuffixAsksBeforeReplacing();

    void titleShowsUnsavedWork();

private:
    std::optional<WindowFixture> fixture;
    // Belongs with the current fixture; init() sets it anew, and it must not be used after
    // cleanup().
    MainWindow* window = nullptr;
    QString picture; // a readable image file in `dir`
};

void TestDesktopFiles::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
    // Saved before any test runs, so tests that list the folder must count this file too.
    picture = fixture->filePath("corners.png");
    QVERIFY(corner_picture().save(picture));
}

void TestDesktopFiles::cleanup()
{
    fixture.reset();
}

void TestDesktopFiles::startupOpensFirstFile_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program name; "@" is the picture
    QTest::addColumn<QString>("opened");        // file name of the document, or empty for none

    QTest::newRow("no arguments") << QStringList() << QString();
    QTest::newRow("one file") << QStringList {"@"} << "corners.png";
    QTest::newRow("first of two files") << QStringList {"@", "other.png"} << "corners.png";
    QTest::newRow("dash name after --") << QStringList {"--", "-dash.png"} << "-dash.png";
}

void TestDesktopFiles::startupOpensFirstFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);

    // All candidates exist and have the same pixels, so opening the wrong one shows up in the file
    // name and title rather than as a load error.
    QVERIFY(corner_picture().save(fixture->filePath("other.png")));
    QVERIFY(corner_picture().save(fixture->filePath("-dash.png")));
    QStringList all {"pintamo"};
    // "@" becomes the path of corners.png, a name ending in .png is placed in the fixture's
    // folder, and anything else, such as "--", is passed on as it stands.
    for (const QString& argument : arguments)
        all << (argument == "@" ? picture : argument.endsWith(".png") ? fixture->filePath(argument) : argument);

    Seen unexpected;
    // Registered before the open, so that a dialog shown during it is recorded and fails the test.
    windowdriver::watchForModal(&unexpected);
    // The result must be true exactly when the row names a document; having no arguments gives
    // false, but without a warning.
    QCOMPARE(windowdriver::openStartupFile(window, CommandLine(all).file()), !opened.isEmpty());
    QVERIFY(!unexpected.shown);
    if (opened.isEmpty()) {
        QVERIFY(!window->canvas());
        return;
    }
    QVERIFY(window->canvas());
    QCOMPARE(window->fileName(), fixture->filePath(opened));
    QCOMPARE(windowdriver::shownTitle(window), opened);
    COMPARE_IMAGES(window->canvas()->image(), corner_picture());
    // Polled, because the layout can settle only after more events have run.
    QTRY_COMPARE(window->canvas()->viewRect().size(), QSizeF(window->canvas()->size()));
}

void TestDesktopFiles::startupWithBadFileWarns()
{
    // The suffix promises a PNG but the content is text, so the name alone cannot reveal the
    // failure.
    const QString bad = fixture->filePath("notes.png");
    {
        // The inner block closes the file, which writes out its buffer before the window tries to
        // read it.
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    Seen warning;
    windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    // A good picture follows the bad file. The result is still false and no canvas appears, so a
    // failed first file does not lead to trying the second.
    QVERIFY(!windowdriver::openStartupFile(window, CommandLine({"pintamo", bad, picture}).file()));
    QVERIFY(warning.shown);
    QCOMPARE(warning.title, QString("Open Image"));
    // Only the start is compared, as the reason after the colon is not fixed here. The path
    // appears with the platform's own separators.
    QVERIFY2(warning.text.startsWith(QString("Cannot open \"%1\": ").arg(QDir::toNativeSeparators(bad))),
             qPrintable(warning.text));
    // The program goes on without a document, and File, New still works.
    QVERIFY(window->isVisible());
    QVERIFY(!window->canvas());
    QCOMPARE(windowdriver::shownTitle(window), QString());
    // No answer is registered for New Image here: the tests in this class count on press() with
    // Ctrl+N to leave a canvas behind.
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(window->canvas());
}

void TestDesktopFiles::dropOpensFile()
{
    // The web address comes first, so the window has to pass over it to reach the local file.
    std::unique_ptr<QMimeData> data(urls_of({QUrl("https://example.org/x.png"), QUrl::fromLocalFile(picture)}));
    QVERIFY(drag_enter(window, *data));
    Seen unexpected;
    drop(window, *data);
    QTRY_VERIFY(window->canvas());
    QCOMPARE(window->fileName(), picture);
    QCOMPARE(windowdriver::shownTitle(window), QString("corners.png"));
    COMPARE_IMAGES(window->canvas()->image(), corner_picture());
    windowdriver::watchForModal(&unexpected);
    // Runs the event loop a little longer, so a dialog queued behind the drop would still show up.
    QTest::qWait(20);
    QVERIFY(!unexpected.shown);
}

void TestDesktopFiles::dropAsksAboutUnsavedChanges()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier); // invert: an edit
    Canvas* edited = window->canvas();
    QVERIFY(edited->isChanged());
    // A deep copy, so later changes to the canvas pixels cannot reach the reference.
    const QImage before = edited->image().copy();
    std::unique_ptr<QMimeData> data(urls_of({QUrl::fromLocalFile(picture)}));

    // Cancel keeps the edited document.
    Seen question;
    windowdriver::answerMessageBox(QMessageBox::Cancel, &question);
    QVERIFY(drag_enter(window, *data));
    drop(window, *data);
    QTRY_VERIFY(question.shown);
    QCOMPARE(question.text, QString("Save changes to Untitled?"));
    // Gives an open that went on in spite of Cancel the time to happen. The pointer comparison
    // then shows that the very same canvas is still there.
    QTest::qWait(20);
    QCOMPARE(window->canvas(), edited);
    COMPARE_IMAGES(window->canvas()->image(), before);

    // Discard opens the dropped file.
    Seen again;
    // Needs its own record: `question` is already marked as shown, and waiting on it would succeed
    // at once.
    windowdriver::answerMessageBox(QMessageBox::Discard, &again);
    QVERIFY(drag_enter(window, *data));
    drop(window, *data);
    QTRY_VERIFY(again.shown);
    // Polled as well, because the document is replaced only after the question has been answered.
    QTRY_COMPARE(window->fileName(), picture);
    COMPARE_IMAGES(window->canvas()->image(), corner_picture());
}

void TestDesktopFiles::dropOfBadFileWarns()
{
    // Provides a document that the failed drop must leave alone. It has no edits, so no question
    // about saving comes before the warning.
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* current = window->canvas();
    const QString text = fixture->filePath("readme.txt");
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    std::unique_ptr<QMimeData> data(urls_of({QUrl::fromLocalFile(text)}));
    Seen warning;
    windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    // The drag is accepted although the file is no picture: a local file is enough at this stage,
    // and the content matters only on the drop.
    QVERIFY(drag_enter(window, *data));
    drop(window, *data);
    QTRY_VERIFY(warning.shown);
    QVERIFY2(warning.text.startsWith("Cannot open"), qPrintable(warning.text));
    QCOMPARE(window->canvas(), current);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
}

void TestDesktopFiles::dragWithoutLocalFileIsRefused()
{
    std::unique_ptr<QMimeData> remote(urls_of({QUrl("https://example.org/x.png")}));
    QVERIFY(!drag_enter(window, *remote));
    QMimeData words;
    // The text is the path of a readable picture, yet it is refused: plain text does not count as
    // a file, only URLs do.
    words.setText(picture);
    QVERIFY(!drag_enter(window, words));
}

void TestDesktopFiles::openDialogListsReadableFormats()
{
    Seen dialog;
    QStringList filters;
    windowdriver::answerNext("QFileDialog", [&](QWidget* modal) {
        windowdriver::record(modal, &dialog);
        // Copied while the dialog is up; after the key press returns it may no longer exist.
        filters = static_cast<QFileDialog*>(modal)->nameFilters();
        static_cast<QDialog*>(modal)->reject();
    });
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.title, QString("Open Image"));
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters.at(1), QString("All files (*)"));

    const QString images = filters.at(0);
    QVERIFY2(images.startsWith("Images (*.png *.ora *."), qPrintable(images));
    QVERIFY(images.endsWith(")"));
    // Skips the 8 characters of "Images (" and leaves out the closing bracket. "Images (*.png
    // *.ora)" has 20 characters, so mid(8, 11) gives "*.png *.ora".
    const QStringList patterns = images.mid(8, images.size() - 9).split(' ');
    QStringList expected;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        expected << "*." + QString::fromLatin1(format);
    // Expected in addition to what QImageReader reports; removing duplicates covers a Qt plugin
    // that reports it too.
    expected << "*.ora";
    expected.removeDuplicates();
    // Makes sure the Qt installation reads common formats, since a nearly empty list would prove
    // little.
    QVERIFY(expected.contains("*.jpg") && expected.contains("*.bmp"));
    // Sets ignore the order of the patterns but also hide repeats, which the comparison of sizes
    // below catches.
    QCOMPARE(QSet<QString>(patterns.begin(), patterns.end()), QSet<QString>(expected.begin(), expected.end()));
    QCOMPARE(patterns.size(), expected.size());
}

void TestDesktopFiles::saveDialogListsWritableFormats()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Seen dialog;
    QStringList filters;
    QString selected;
    windowdriver::answerNext("QFileDialog", [&](QWidget* modal) {
        windowdriver::record(modal, &dialog);
        filters = static_cast<QFileDialog*>(modal)->nameFilters();
        // Read before anything is chosen, so this is the filter the dialog starts with.
        selected = static_cast<QFileDialog*>(modal)->selectedNameFilter();
        static_cast<QDialog*>(modal)->reject();
    });
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.title, QString("Save Image"));
    QVERIFY(!filters.isEmpty());
    QCOMPARE(filters.first(), QString("PNG image (*.png)"));
    QCOMPARE(filters.value(1), QString("OpenRaster image (*.ora)"));
    QCOMPARE(selected, QString("PNG image (*.png)"));

    // The two suffixes of JPEG and of TIFF share one entry, the usual one first.
    QStringList expected;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        // Other formats use their own name in capitals: "bmp" gives "BMP image (*.bmp)".
        const QString name = QString::fromLatin1(format);
        if (name == "jpg" || name == "jpeg")
            expected << "JPEG image (*.jpg *.jpeg)";
        else if (name == "tif" || name == "tiff")
            expected << "TIFF image (*.tif *.tiff)";
        else
            expected << QString("%1 image (*.%2)").arg(name.toUpper(), name);
    }
    expected << "OpenRaster image (*.ora)";
    // "jpg" and "jpeg" each added the same entry, as "tif" and "tiff" do, and this leaves one of
    // each.
    expected.removeDuplicates();
    QVERIFY(expected.contains("JPEG image (*.jpg *.jpeg)"));
    QCOMPARE(QSet<QString>(filters.begin(), filters.end()), QSet<QString>(expected.begin(), expected.end()));
    QCOMPARE(filters.size(), expected.size());
    // Formats that can only be read are not offered.
    QVERIFY(!filters.contains("GIF image (*.gif)"));
}

void TestDesktopFiles::suffixRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written"); // empty: nothing may be written
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("no suffix, PNG chosen") << "plain" << "PNG image (*.png)" << "plain.png" << QByteArray("png");
    QTest::newRow("no suffix, BMP chosen") << "plain" << "BMP image (*.bmp)" << "plain.bmp" << QByteArray("bmp");
    // The dot already typed is used, so the result is "dotted.png" and not "dotted..png".
    QTest::newRow("trailing dot") << "dotted." << "PNG image (*.png)" << "dotted.png" << QByteArray("png");
    QTest::newRow("own suffix wins over the filter")
        << "photo.bmp" << "PNG image (*.png)" << "photo.bmp" << QByteArray("bmp");
    // An unknown suffix is refused; the chosen filter does not turn the name into "odd.qqq.png".
    QTest::newRow("suffix without a writer") << "odd.qqq" << "PNG image (*.png)" << QString() << QByteArray();
    QTest::newRow("readable only suffix") << "anim.gif" << "PNG image (*.png)" << QString() << QByteArray();
}

void TestDesktopFiles::suffixRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);

    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    // A known colour in place of white. The inversion that follows changes it and also makes the
    // edit that the refused rows expect to remain unsaved.
    window->canvas()->image().fill(0xff336699);
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    const QString path = fixture->filePath(typed);

    Seen warning;
    // The answer to the message is registered from inside this callback, when the file dialog is
    // already up, so it is meant for the box that follows.
    windowdriver::answerNext("QFileDialog", [&](QWidget* modal) {
        auto* dialog = static_cast<QFileDialog*>(modal);
        dialog->selectNameFilter(filter);
        dialog->selectFile(path);
        // Without an expected warning, one that comes is recorded and closed.
        if (written.isEmpty())
            windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
        else
            windowdriver::watchForModal(&warning);
        // QFileDialog declares accept() protected, so the call goes through QDialog, where it is
        // public; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);

    // Hidden files are listed too, so a temporary file left behind would be noticed.
    const QStringList files = QDir(fixture->folderPath()).entryList(QDir::Files | QDir::Hidden);
    if (written.isEmpty()) {
        QVERIFY(warning.shown);
        QCOMPARE(warning.title, QString("Save Image"));
        QVERIFY2(warning.text.contains("no image format can be written"), qPrintable(warning.text));
        // Only the picture from init() may be there: a refused save must not leave even an empty
        // file.
        QCOMPARE(files, QStringList {"corners.png"});
        QVERIFY(window->canvas()->isChanged());
        QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));
        return;
    }
    QVERIFY2(!warning.shown, qPrintable(warning.text));
    const QString target = fixture->filePath(written);
    QCOMPARE(window->fileName(), target);
    QCOMPARE(QImageReader(target).format(), format);
    // Each channel is 0xff minus the filled one: 0x33 gives 0xcc, 0x66 gives 0x99 and 0x99 gives
    // 0x66. An exact match is possible because the rows that write use PNG or BMP, which lose
    // nothing.
    QCOMPARE(QImage(target).pixel(5, 5), 0xffcc9966u);
    // corners.png and the target, so the save made no second file under the typed name.
    QCOMPARE(files.size(), 2);
    QVERIFY(!window->canvas()->isChanged());
}

void TestDesktopFiles::addedSuffixAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("keep the old file") << false;
    QTest::newRow("replace it") << true;
}

// The dialog asked about "taken", which does not exist; the file written
// would be "taken.png", which does.
void TestDesktopFiles::addedSuffixAsksBeforeReplacing()
{
    QFETCH(bool, replace);
    const QString existing = fixture->filePath("taken.png");
    QVERIFY(corner_picture().save(existing));
    // Read before the save, to show later that answering No left every byte as it was.
    const QByteArray oldBytes = file_bytes(existing);
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);

    Seen question;
    // The callback registers the answer to the replace question while the file dialog is being
    // dealt with, ahead of the question itself.
    windowdriver::answerFileDialog(fixture->filePath("taken"), nullptr, [&]() {
        windowdriver::answerMessageBox(replace ? QMessageBox::Yes : QMessageBox::No, &question);
    });
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(question.shown);
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(existing)), qPrintable(question.text));
    // Holds for both answers: the name without a suffix is never written.
    QVERIFY(!QFileInfo::exists(fixture->filePath("taken")));
    if (replace) {
        QCOMPARE(window->fileName(), existing);
        // The old file was 40 x 30 and the new document is 800 x 600, so the size tells which one
        // is on disk.
        QCOMPARE(QImage(existing).size(), QSize(800, 600));
    } else {
        QCOMPARE(file_bytes(existing), oldBytes);
        QVERIFY(window->fileName().isEmpty());
        // After No the work still counts as unsaved and has no file name.
        QVERIFY(window->canvas()->isChanged());
    }
}

void TestDesktopFiles::titleShowsUnsavedWork()
{
    QVERIFY(!window->isWindowModified());
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
    // A new document counts as unmodified although it has never been saved.
    QVERIFY(!window->isWindowModified());

    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window->isWindowModified());
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));

    const QString path = fixture->filePath("saved.png");
    windowdriver::answerFileDialog(path);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(window->fileName(), path);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png"));

    // A brush stroke marks it again.
    Canvas* canvas = window->canvas();
    windowdriver::press(window, Qt::Key_B);
    // A single click without dragging is enough to count as an edit.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
    QVERIFY(window->isWindowModified());
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png*"));

    // A document opened in its place starts unmodified; closing leaves no title.
    windowdriver::answerMessageBox(QMessageBox::Discard);
    // Two answers are waiting at once: Discard for the question that the brush stroke causes, and
    // this path for the Open dialog.
    windowdriver::answerFileDialog(picture);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(window->fileName(), picture);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(windowdriver::shownTitle(window), QString("corners.png"));
    // The document just opened has no edits, so closing it needs no answer registered.
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(windowdriver::shownTitle(window), QString());
}

QTEST_MAIN(TestDesktopFiles)
#include "tst_shell_openfiles.moc"
