/*
 * Drives a real main window by its shortcuts and checks which folder, and which suggested name,
 * its file dialogs open with. Each data row carries a closure that builds up a history of opens
 * and saves. The test function starts from an untitled picture, runs that closure, then opens the
 * dialog once more, notes what it shows and cancels it. An answer to a dialog is set up before the
 * key press that brings the dialog up, and its result is read right after. The rows share nothing:
 * home folder, settings, window and file counter start afresh for each.
 */
#include "canvas.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// What a file dialog showed when it opened: its folder and the text of its
// name box.
struct Shown
{
    QString folder;
    QString name;
};

// Cancels the next file dialog after noting what it showed.
void note_and_cancel(Shown* shown)
{
    // The closure keeps a pointer to a local of the caller, so the dialog has to open and close
    // before that caller returns.
    windowdriver::answerNext("QFileDialog", [shown](QWidget* modal) {
        auto* dialog = static_cast<QFileDialog*>(modal);
        shown->folder = dialog->directory().absolutePath();
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        shown->name = nameBox ? nameBox->text() : QString("<no name box>");
        dialog->reject();
    });
}

} // namespace

// The folders File, Open and File, Save As start in, each case of the chain
// with a home folder of the test's own: the open picture's folder, then what
// was last opened or saved, then Pictures while it exists, then home.
class TestStartFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openStartsIn_data();
    void openStartsIn();
    void saveAsStartsIn_data();
    void saveAsStartsIn();

private:
    // A folder `name` under the test's home, made when `make` is true.
    QString folder(const QString& name, bool make = true) const;
    // Opens a new picture saved in folder `name` (made) through File, Open.
    void openFrom(const QString& name);
    // Saves the document through Save As into folder `name` (made).
    void saveTo(const QString& name);
    // Puts a new, untitled picture in the window, unchanged.
    void newPicture();
    Shown openDialog();
    Shown saveAsDialog();

    std::optional<QTemporaryDir> home;
    QByteArray oldHome;
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    // Numbers the files of one row, shared by openFrom() and saveTo(), so no two get the same
    // name.
    int files = 0;
};

using Setup = std::function<void()>;
// Lets a QTest data column hold the closure and QFETCH read it back.
Q_DECLARE_METATYPE(Setup)

void TestStartFolders::init()
{
    // Settings outlive a row, so they are emptied before the window exists; a folder remembered
    // earlier would otherwise decide where a dialog starts.
    QSettings().clear();
    files = 0;
    home.emplace();
    QVERIFY(home->isValid());
    oldHome = qgetenv("HOME");
    // HOME has to point at the new folder before the window is built. The comparison below ends
    // the row where QDir::homePath() does not follow HOME.
    qputenv("HOME", QFile::encodeName(home->path()));
    QCOMPARE(QDir::homePath(), home->path());
    fixture.emplace(WindowFixture::Empty);
    QVERIFY(fixture->isReady());
    window = fixture->window();
}

void TestStartFolders::cleanup()
{
    // The window goes first, while its home folder and HOME still stand. Settings are cleared
    // last, so that whatever it stored up to then goes too.
    fixture.reset();
    qputenv("HOME", oldHome);
    home.reset();
    QSettings().clear();
}

QString TestStartFolders::folder(const QString& name, bool make) const
{
    const QString path = QDir(home->path()).filePath(name);
    // With `make` false only the path is built, so working out an expected folder never creates
    // it.
    if (make)
        QDir().mkpath(path);
    return path;
}

void TestStartFolders::openFrom(const QString& name)
{
    const QString path = QDir(folder(name)).filePath(QString("picture%1.png").arg(++files));
    QImage picture(8, 6, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff336699);
    QVERIFY(picture.save(path));
    windowdriver::answerFileDialog(path);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    // In a helper or a setup closure a failed check returns from that function alone: the row is
    // marked failed, but its later steps still run.
    QCOMPARE(window->fileName(), path);
}

void TestStartFolders::saveTo(const QString& name)
{
    // Unlike in openFrom(), no file is written here beforehand; the window is to save to this path
    // itself.
    const QString path = QDir(folder(name)).filePath(QString("saved%1.png").arg(++files));
    windowdriver::answerFileDialog(path);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->fileName(), path);
}

void TestStartFolders::newPicture()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(window->canvas());
    QCOMPARE(window->fileName(), QString(""));
}

Shown TestStartFolders::openDialog()
{
    // Stays empty if no dialog comes up; the folder comparison then fails, as no row expects an
    // empty path.
    Shown shown;
    note_and_cancel(&shown);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    return shown;
}

Shown TestStartFolders::saveAsDialog()
{
    Shown shown;
    note_and_cancel(&shown);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    return shown;
}

// QTest calls this before init(), when `home` is still empty. Rows therefore hold bare folder
// names and put calls to folder() inside closures, which run later.
void TestStartFolders::openStartsIn_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected"); // under home; "" is home itself

    QTest::newRow("nothing known, no Pictures: home") << Setup([] {}) << "";
    QTest::newRow("nothing known: Pictures") << Setup([this] { folder("Pictures"); }) << "Pictures";
    QTest::newRow("the open picture's folder") << Setup([this] {
        folder("Pictures");
        openFrom("a");
    }) << "a";
    QTest::newRow("no picture open: the folder last opened from") << Setup([this] {
        openFrom("a");
        newPicture();
    }) << "a";
    QTest::newRow("no picture open: the folder last saved to, after an open") << Setup([this] {
        openFrom("a");
        newPicture();
        saveTo("b");
        newPicture();
    }) << "b";
    QTest::newRow("the open picture's folder before the last saved to") << Setup([this] {
        saveTo("b");
        openFrom("c");
    }) << "c";
    QTest::newRow("the open picture's folder before one a failed open remembered") << Setup([this] {
        openFrom("a");
        const QString damaged = QDir(folder("c")).filePath("damaged.png");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        // Closing flushes the buffered bytes to disk before the window tries to read the file.
        file.close();
        windowdriver::answerMessageBox(QMessageBox::Ok);
        windowdriver::answerFileDialog(damaged);
        windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
        // The failed open must leave the picture from "a" in place, or the row would not test what
        // its name says.
        QCOMPARE(QFileInfo(window->fileName()).absolutePath(), folder("a"));
    }) << "a";
    QTest::newRow("a remembered folder since removed: Pictures") << Setup([this] {
        folder("Pictures");
        openFrom("gone");
        // Without this the open picture's own folder would still be in play, not just the
        // remembered one.
        newPicture();
        QVERIFY(QDir(folder("gone")).removeRecursively());
    }) << "Pictures";
}

void TestStartFolders::openStartsIn()
{
    QFETCH(Setup, setup);
    QFETCH(QString, expected);
    newPicture();
    setup();
    const Shown shown = openDialog();
    QCOMPARE(shown.folder, expected.isEmpty() ? home->path() : folder(expected, false));
    QCOMPARE(shown.name, QString());
}

void TestStartFolders::saveAsStartsIn_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("name");

    QTest::newRow("nothing known, no Pictures: home") << Setup([] {}) << "" << "Untitled";
    QTest::newRow("nothing known: Pictures") << Setup([this] { folder("Pictures"); }) << "Pictures" << "Untitled";
    // The counter gives saved1.png, then picture2.png, hence the expected name.
    QTest::newRow("the picture's folder") << Setup([this] {
        saveTo("b");
        openFrom("a");
    }) << "a" << "picture2.png";
    // The open comes after the save, yet "b" is expected: for an untitled picture Save As puts the
    // last save before a newer open.
    QTest::newRow("untitled: the folder last saved to") << Setup([this] {
        saveTo("b");
        openFrom("a");
        newPicture();
    }) << "b" << "Untitled";
    // Pictures exists here, so the row also shows that the folder last opened from comes before
    // it.
    QTest::newRow("untitled, never saved: the folder last opened from") << Setup([this] {
        folder("Pictures");
        openFrom("a");
        newPicture();
    }) << "a" << "Untitled";
}

void TestStartFolders::saveAsStartsIn()
{
    QFETCH(Setup, setup);
    QFETCH(QString, expected);
    QFETCH(QString, name);
    newPicture();
    setup();
    const Shown shown = saveAsDialog();
    QCOMPARE(shown.folder, expected.isEmpty() ? home->path() : folder(expected, false));
    QCOMPARE(shown.name, name);
}

// Creates the QApplication the widgets need. The moc include after it is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStartFolders)
#include "tst_shell_startfolders.moc"
