#include "autosaver.h"
#include "canvas.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "recoveryfixture.h"
#include "smalldisk.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using windowdriver::Seen;

// The recovery copy the window keeps of unsaved changes: when it is written,
// what it holds, and every way it goes again. The copies live in the
// test-mode data folder.
class TestAutoSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void intervalFromEnvironment_data();
    void intervalFromEnvironment();
    void editWritesCopyOfPicture();
    void unchangedDocumentHasNoCopy();
    void copyTakenBeforeEditsDuringWrite();
    void saveDuringAWriteLeavesNoCopy();
    void layeredCopyRemovedWhole();
    void heldButtonPutsCopyOff();
    void copyWrittenUnderDialog_data();
    void copyWrittenUnderDialog();
    void copyRemoved_data();
    void copyRemoved();
    void cancelledOpenKeepsCopy();
    void normalQuitRemovesCopy();
    void failureIsReported();
    void copyIsPrivateWhateverTheUmask();
    void otherAccountCannotReadCopy();
    void fullDiskKeepsPreviousCopy();

private:
    // Inverts the picture (Ctrl+I), then waits for the copy it causes.
    bool editAndWaitForCopy();
    // The picture the copy's record names, loaded; null when there is none.
    QImage copiedPicture(RecoveryRecord* record = nullptr) const;

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestAutoSave::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestAutoSave::init()
{
    QVERIFY(recoveryfixture::clearFolder());
    fixture.emplace(WindowFixture::NewDocument);
    QVERIFY(fixture->isReady());
    window = fixture->window();
    window->autoSaver()->setInterval(50);
}

void TestAutoSave::cleanup()
{
    fixture.reset();
    QVERIFY(recoveryfixture::clearFolder());
}

bool TestAutoSave::editAndWaitForCopy()
{
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    return window->canvas()->isChanged() && written.wait(5000);
}

QImage TestAutoSave::copiedPicture(RecoveryRecord* record) const
{
    RecoveryRecord read;
    QString reason;
    QImage picture;
    const RecoveryCopy& copy = window->autoSaver()->copy();
    if (!copy.readRecord(&read, &reason) || !load_image(copy.filePath(read.imageName), &picture, &reason))
        return QImage();
    if (record)
        *record = read;
    return picture;
}

void TestAutoSave::intervalFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("ms");
    QTest::newRow("unset") << QByteArray() << 60000;
    QTest::newRow("thirty") << QByteArray("30") << 30000;
    QTest::newRow("one") << QByteArray("1") << 1000;
    QTest::newRow("a day") << QByteArray("86400") << 86400000;
    QTest::newRow("zero") << QByteArray("0") << 60000;
    QTest::newRow("negative") << QByteArray("-5") << 60000;
    QTest::newRow("fraction") << QByteArray("1.5") << 60000;
    QTest::newRow("word") << QByteArray("soon") << 60000;
    QTest::newRow("empty") << QByteArray("") << 60000;
    QTest::newRow("beyond a day") << QByteArray("86401") << 60000;
}

void TestAutoSave::intervalFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(int, ms);
    if (value.isNull())
        qunsetenv(AutoSaver::intervalVariable);
    else
        qputenv(AutoSaver::intervalVariable, value);
    const int interval = AutoSaver::intervalFromEnvironment();
    qunsetenv(AutoSaver::intervalVariable);
    QCOMPARE(interval, ms);
}

void TestAutoSave::editWritesCopyOfPicture()
{
    QVERIFY(recoveryfixture::records().isEmpty());
    QVERIFY(editAndWaitForCopy());
    RecoveryRecord record;
    const QImage first = copiedPicture(&record);
    COMPARE_IMAGES(first, window->canvas()->image());
    QCOMPARE(record.pid, QCoreApplication::applicationPid());
    QVERIFY(record.fileName.isEmpty());
    QCOMPARE(record.size, QSize(800, 600));
    QVERIFY(qAbs(record.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    QCOMPARE(record.version, QCoreApplication::applicationVersion());

    // A second edit replaces the copy: one record, one picture, one lock.
    QVERIFY(editAndWaitForCopy());
    COMPARE_IMAGES(copiedPicture(), window->canvas()->image());
    QVERIFY(copiedPicture() != first);
    const QString id = window->autoSaver()->copy().id();
    QCOMPARE(recoveryfixture::files(), QStringList({id + ".2.tiff", id + ".json", id + ".lock"}));
}

// Nothing is written for a document without unsaved changes, also after an
// edit has been undone.
void TestAutoSave::unchangedDocumentHasNoCopy()
{
    QTest::qWait(300);
    QVERIFY(recoveryfixture::files().isEmpty());
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!window->canvas()->isChanged());
    QTest::qWait(300);
    QVERIFY(recoveryfixture::files().isEmpty());
}

// The worker writes the picture as it was when the copy was taken, while the
// window goes on editing; the edit made during the write gets a copy of its
// own right after, not a second write at the same time.
void TestAutoSave::copyTakenBeforeEditsDuringWrite()
{
    // Large enough that the write lasts while the test edits.
    const QImage picture = recoveryfixture::translucentPicture(QSize(3000, 2000));
    window->setCanvas(new Canvas(picture));
    window->autoSaver()->setInterval(1);
    QList<QImage> copies;
    connect(window->autoSaver(), &AutoSaver::copyWritten, this, [&]() { copies.append(copiedPicture()); });
    // The command itself rather than its key: a key pressed while a write
    // starts must not depend on which window the system has just activated.
    QAction* invert = windowdriver::menuAction(window, "Morlert");
    QVERIFY(invert);
    invert->trigger();
    QVERIFY(QTest::qWaitFor([this]() { return window->autoSaver()->isWriting(); }, 5000));
    const QImage taken = window->canvas()->image().copy();
    invert->trigger();
    QVERIFY(window->canvas()->image() != taken);
    QTRY_COMPARE_WITH_TIMEOUT(copies.size(), 2, 20000);
    COMPARE_IMAGES(copies.at(0), taken);
    COMPARE_IMAGES(copies.at(1), window->canvas()->image());
    QTest::qWait(100);
    QCOMPARE(copies.size(), 2);
}

// The picture saved while a copy is being written: once that write has
// ended, no file of the copy is left, since the picture no longer differs
// from its file. The save's own step that makes the picture the saved one
// comes at once, while the copy is still on its way.
void TestAutoSave::saveDuringAWriteLeavesNoCopy()
{
    // Large enough that the write lasts while the test saves.
    window->setCanvas(new Canvas(recoveryfixture::translucentPicture(QSize(3000, 2000))));
    window->autoSaver()->setInterval(1);
    windowdriver::menuAction(window, "Morlert")->trigger();
    QVERIFY(QTest::qWaitFor([this]() { return window->autoSaver()->isWriting(); }, 5000));
    window->canvas()->setChanged(false);
    QVERIFY(window->autoSaver()->isWriting());
    QVERIFY(QTest::qWaitFor([this]() { return !window->autoSaver()->isWriting(); }, 20000));
    QTest::qWait(50);
    QVERIFY2(recoveryfixture::files().isEmpty(), qPrintable(recoveryfixture::files().join(' ')));
}

// The copy of a picture of layers (an OpenRaster file) goes with its record
// and lock once the changes are given up: no file of it stays behind.
void TestAutoSave::layeredCopyRemovedWhole()
{
    window->setCanvas(new Canvas(recoveryfixture::translucentPicture(QSize(60, 40))));
    QVERIFY(window->canvas()->document()->addLayer(QStringLiteral("Above")));
    window->autoSaver()->setInterval(1);
    QVERIFY(editAndWaitForCopy());
    const QString id = window->autoSaver()->copy().id();
    QCOMPARE(recoveryfixture::files(), QStringList({id + ".1.ora", id + ".json", id + ".lock"}));
    window->canvas()->setChanged(false);
    QVERIFY2(recoveryfixture::files().isEmpty(), qPrintable(recoveryfixture::files().join(' ')));
    QVERIFY2(QDir(recoveryfixture::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty(),
             qPrintable(QDir(recoveryfixture::folder()).entryList(QDir::Files | QDir::Hidden).join(' ')));
}

// A stroke under way is not interrupted by a copy: it is taken once the
// button is up.
void TestAutoSave::heldButtonPutsCopyOff()
{
    Canvas* canvas = window->canvas();
    windowdriver::press(window, Qt::Key_B);
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(canvas->isChanged());
    QVERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QTest::qWait(400);
    QCOMPARE(written.count(), 0);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(written.wait(5000));
    COMPARE_IMAGES(copiedPicture(), canvas->image());
}

void TestAutoSave::copyWrittenUnderDialog_data()
{
    QTest::addColumn<bool>("closing");
    QTest::addColumn<QByteArray>("dialogClass");
    QTest::newRow("the Save dialog") << false << QByteArray("QFileDialog");
    QTest::newRow("the question before closing") << true << QByteArray("QMessageBox");
}

// A dialog that stays up does not hold the copy back: it is written while
// the dialog waits for its answer.
void TestAutoSave::copyWrittenUnderDialog()
{
    QFETCH(bool, closing);
    QFETCH(QByteArray, dialogClass);
    window->autoSaver()->setInterval(200);
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    int writtenBeforeDialog = -1;
    bool writtenUnderDialog = false;
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    windowdriver::answerNext(dialogClass.constData(), [&](QWidget* dialog) {
        writtenBeforeDialog = int(written.count());
        writtenUnderDialog = written.wait(5000) && QApplication::activeModalWidget() == dialog;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            box->button(QMessageBox::Cancel)->click();
        else
            static_cast<QDialog*>(dialog)->reject();
    });
    if (closing)
        window->close();
    else
        windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(writtenBeforeDialog, 0);
    QVERIFY(writtenUnderDialog);
    QVERIFY(window->isVisible());
    COMPARE_IMAGES(copiedPicture(), window->canvas()->image());
}

void TestAutoSave::copyRemoved_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("save") << "save";
    QTest::newRow("discard on new") << "new";
    QTest::newRow("discard on close") << "close";
    QTest::newRow("discard on open") << "open";
    QTest::newRow("undo to the saved picture") << "undo";
}

void TestAutoSave::copyRemoved()
{
    QFETCH(QString, command);
    QVERIFY(editAndWaitForCopy());
    QVERIFY(!recoveryfixture::records().isEmpty());
    const QString other = fixture->filePath("other.png");
    QVERIFY(QImage(10, 10, QImage::Format_ARGB32_Premultiplied).save(other));
    if (command == "save") {
        windowdriver::answerFileDialog(fixture->filePath("saved.png"));
        windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    } else if (command == "undo") {
        windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    } else {
        Seen question;
        windowdriver::answerMessageBox(QMessageBox::Discard, &question, [&]() {
            if (command == "open")
                windowdriver::answerFileDialog(other);
        });
        windowdriver::press(window, command == "new" ? Qt::Key_N : command == "close" ? Qt::Key_W : Qt::Key_O,
                            Qt::ControlModifier);
        QVERIFY(question.shown);
    }
    QVERIFY(!window->canvas() || !window->canvas()->isChanged());
    QVERIFY2(recoveryfixture::files().isEmpty(), qPrintable(recoveryfixture::files().join(' ')));
}

// Discard followed by a cancelled open dialog leaves the changed document,
// and so its copy.
void TestAutoSave::cancelledOpenKeepsCopy()
{
    QVERIFY(editAndWaitForCopy());
    windowdriver::answerMessageBox(QMessageBox::Discard, nullptr, []() { windowdriver::cancelFileDialog(); });
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(window->canvas()->isChanged());
    COMPARE_IMAGES(copiedPicture(), window->canvas()->image());
}

// The window going away with the changes given up (the end of a normal
// quit) takes the copy with it, also one still being written.
void TestAutoSave::normalQuitRemovesCopy()
{
    fixture.reset();
    auto quitting = std::make_unique<MainWindow>();
    quitting->autoSaver()->setInterval(1);
    quitting->setCanvas(new Canvas(recoveryfixture::translucentPicture(QSize(2000, 1500))));
    quitting->setFilename("");
    QVERIFY(quitting->canvas()->undoSnapshot());
    quitting->canvas()->image().fill(0x80402010);
    QVERIFY(QTest::qWaitFor([&]() { return quitting->autoSaver()->isWriting(); }, 5000));
    quitting.reset();
    QVERIFY2(recoveryfixture::files().isEmpty(), qPrintable(recoveryfixture::files().join(' ')));
}

// A folder that cannot be made is named in the status bar; the document
// stays as it was.
void TestAutoSave::failureIsReported()
{
    QVERIFY(QDir().mkpath(QFileInfo(recoveryfixture::folder()).path()));
    QFile blocker(recoveryfixture::folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([this]() { return window->statusBar()->currentMessage().startsWith("Autosave failed"); },
                            5000));
    QVERIFY(window->statusBar()->currentMessage().contains(QDir::toNativeSeparators(recoveryfixture::folder())));
    QVERIFY(window->canvas()->isChanged());
    QVERIFY(QFile::remove(recoveryfixture::folder()));
    // The next attempt succeeds.
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    QVERIFY(written.wait(5000));
    COMPARE_IMAGES(copiedPicture(), window->canvas()->image());
}

namespace {

// The permission bits of `path`'s mode.
mode_t mode_of(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// What another account (the unprivileged "nobody", 65534) gets when it tries
// to read `path`: 0 when it can, else the error number; -1 when this process
// cannot act as another account.
int other_user_reads(const QString& path)
{
    if (::geteuid() != 0)
        return -1;
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(255);
        const int fd = ::open(name.constData(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Whatever the umask lets through, the folder is 0700 and the picture and
// record 0600.
void TestAutoSave::copyIsPrivateWhateverTheUmask()
{
    const mode_t usual = ::umask(0);
    const bool written = editAndWaitForCopy();
    ::umask(usual);
    QVERIFY(written);
    RecoveryRecord record;
    QString reason;
    const RecoveryCopy& copy = window->autoSaver()->copy();
    QVERIFY2(copy.readRecord(&record, &reason), qPrintable(reason));
    const QString picture = copy.filePath(record.imageName);
    QCOMPARE(mode_of(recoveryfixture::folder()), mode_t(0700));
    QCOMPARE(mode_of(picture), mode_t(0600));
    QCOMPARE(mode_of(copy.recordPath()), mode_t(0600));

    // A second copy replaces the first through new files: they are private too.
    ::umask(0);
    const bool again = editAndWaitForCopy();
    ::umask(usual);
    QVERIFY(again);
    QVERIFY2(copy.readRecord(&record, &reason), qPrintable(reason));
    QVERIFY(copy.filePath(record.imageName) != picture);
    QCOMPARE(mode_of(copy.filePath(record.imageName)), mode_t(0600));
    QCOMPARE(mode_of(copy.recordPath()), mode_t(0600));
}

// A copy made under an open umask in a folder every account can enter (the
// test-mode folder lies in a home that may not be): another account cannot
// read it, although it reads a file made there the usual way.
void TestAutoSave::otherAccountCannotReadCopy()
{
    QTemporaryDir open;
    QVERIFY(open.isValid());
    QVERIFY(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7755)));
    const mode_t usual = ::umask(0);
    QFile plain(open.filePath("plain.txt"));
    const bool plainWritten = plain.open(QIODevice::WriteOnly) && plain.write("anyone's") == 8;
    plain.close();
    RecoveryCopy copy(open.filePath("recovery"), RecoveryCopy::newId());
    const bool locked = copy.lock();
    RecoveryRecord record;
    record.pid = 1;
    record.size = QSize(32, 24);
    record.time = QDateTime::currentDateTimeUtc();
    record.imageName = copy.pictureName(1, "tiff");
    const QString picture = copy.filePath(record.imageName);
    const QString failure = write_recovery_copy(recoveryfixture::translucentPicture(record.size), record.toJson(),
                                                picture, copy.recordPath(), QString());
    ::umask(usual);
    QVERIFY(plainWritten);
    QVERIFY(locked);
    QCOMPARE(failure, QString());

    if (other_user_reads(plain.fileName()) != 0)
        QSKIP("no second account to read files as (needs root)");
    QCOMPARE(other_user_reads(picture), EACCES);
    QCOMPARE(other_user_reads(copy.recordPath()), EACCES);
    // Even inside a folder left open, the files are the user's alone.
    QVERIFY(QFile::setPermissions(open.filePath("recovery"), QFileDevice::Permissions(0x7755)));
    QCOMPARE(other_user_reads(picture), EACCES);
    QCOMPARE(other_user_reads(copy.recordPath()), EACCES);
    copy.remove();
}

// A copy that does not fit on the disk fails, and the copy before it stays
// whole: its record and the picture that record names.
void TestAutoSave::fullDiskKeepsPreviousCopy()
{
    SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        QSKIP("a small file system cannot be mounted here (that needs root, outside a locked-down container)");
    const RecoveryCopy copy(disk.path(), RecoveryCopy::newId());
    const QString first = copy.filePath(copy.pictureName(1, "tiff"));
    const QString second = copy.filePath(copy.pictureName(2, "tiff"));
    RecoveryRecord record;
    record.pid = 1;
    record.size = QSize(16, 16);
    record.time = QDateTime::currentDateTimeUtc();
    record.imageName = copy.pictureName(1, "tiff");
    const QImage small = recoveryfixture::translucentPicture(record.size);
    QCOMPARE(write_recovery_copy(small, record.toJson(), first, copy.recordPath(), QString()), QString());
    const QByteArray firstRecord = record.toJson();

    const QImage large = recoveryfixture::translucentPicture(QSize(300, 200));
    QBuffer encoded;
    QVERIFY(encoded.open(QIODevice::WriteOnly));
    QVERIFY(QImageWriter(&encoded, "tiff").write(large));
    // Short of the last few kilobytes: the picture's last strip fails.
    QVERIFY(disk.fillUntil(encoded.size() - 8 * 1024));
    record.size = large.size();
    record.imageName = copy.pictureName(2, "tiff");
    const QString reason = write_recovery_copy(large, record.toJson(), second, copy.recordPath(), first);
    // The picture's failure, not the record's (which a truncated picture
    // taken for whole would leave no room for).
    QVERIFY2(!reason.startsWith("the record") && reason.contains("No space left on device"),
             qPrintable(reason));

    QFile kept(copy.recordPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), firstRecord);
    QImage picture;
    QString why;
    QVERIFY2(load_image(first, &picture, &why), qPrintable(why));
    COMPARE_IMAGES(picture, small);
    QVERIFY(!QFileInfo::exists(second));
}

QTEST_MAIN(TestAutoSave)

#include "tst_shell_autosave.moc"
