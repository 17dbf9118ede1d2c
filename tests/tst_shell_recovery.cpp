#include "autosaver.h"
#include "canvas.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "recoverunsavedwork.h"
#include "addresslimit.h"
#include "recoveryfixture.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>

using windowdriver::Seen;

namespace {

// The argument that makes this program the helper that leaves a copy.
const char leaveCopyOption[] = "--leave-copy";
// The argument that makes it a start short of memory, which prints the
// message it was shown.
const char shortOfMemoryOption[] = "--recover-short-of-memory";

// How much address space the start short of memory has beyond what it uses
// once its window is up: far less than a 48 MP picture takes.
constexpr qint64 shortHeadroom = 96 * 1024 * 1024;

// The helper: opens `picture`, paints on it, waits for its recovery copy,
// saves the changed picture as `expected`, says "ready" and runs until killed.
int leave_copy_and_wait(const QString& picture, const QString& expected)
{
    MainWindow window;
    window.autoSaver()->setInterval(10);
    if (!window.openFile(picture))
        return 2;
    Canvas* canvas = window.canvas();
    QEventLoop written;
    QObject::connect(window.autoSaver(), &AutoSaver::copyWritten, &written, &QEventLoop::quit);
    if (!canvas->undoSnapshot())
        return 3;
    {
        QPainter painter(&canvas->image());
        painter.fillRect(QRect(10, 10, 50, 40), QColor(200, 30, 90, 150));
    }
    written.exec();
    if (!canvas->image().save(expected, "png"))
        return 4;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

// The helper short of memory: a window, then the start-up question under an
// address-space cap; prints what the message box said, or "none".
int recover_short_of_memory()
{
    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    Seen seen;
    windowdriver::answerMessageBox(QMessageBox::Ok, &seen);
    if (!addresslimit::run_with_headroom(shortHeadroom, [&window]() { recover_unsaved_work(&window); }))
        return 2;
    std::fputs(seen.shown ? qPrintable(seen.text) : "none", stdout);
    return 0;
}

} // namespace

// The question at start-up about the copies left by processes that ended:
// a copy of a process killed outright, every answer, damaged copies, several
// copies, and copies of processes still running, which are not offered.
class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void killedProcessCopyRecovers();
    void answers_data();
    void answers();
    void damagedCopyReportedAndRemoved_data();
    void damagedCopyReportedAndRemoved();
    void recordNamingAPictureElsewhereRefused_data();
    void recordNamingAPictureElsewhereRefused();
    void severalCopiesOfferedInTurn();
    void runningWindowsCopyNotOffered();
    void abandonedLockOffersCopy_data();
    void abandonedLockOffersCopy();
    void foreignFilesLeftAlone();
    void openFolderTightenedAtStart();
    void copyShortOfMemoryKept();

private:
    // Runs the start-up question with no dialog expected; true when none came.
    bool recoverNothing();

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestRecovery::init()
{
    QVERIFY(recoveryfixture::clearFolder());
    fixture.emplace();
    QVERIFY(fixture->isReady());
    window = fixture->window();
    window->autoSaver()->setInterval(50);
}

void TestRecovery::cleanup()
{
    fixture.reset();
    QVERIFY(recoveryfixture::clearFolder());
}

bool TestRecovery::recoverNothing()
{
    Seen unexpected;
    windowdriver::watchForModal(&unexpected);
    recover_unsaved_work(window);
    // The watch checks on the next pass of the event loop.
    QTest::qWait(20);
    return !unexpected.shown;
}

void TestRecovery::killedProcessCopyRecovers()
{
    const QString picture = fixture->filePath("photo.png");
    const QString expected = fixture->filePath("expected.png");
    QVERIFY(recoveryfixture::translucentPicture(QSize(320, 240)).save(picture));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(), {leaveCopyOption, picture, expected});
    QVERIFY(helper.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&]() { return helper.canReadLine() || helper.state() == QProcess::NotRunning; },
                            30000));
    QCOMPARE(helper.readLine(), QByteArray("ready\n"));

    // While the helper runs, its copy is its own.
    QVERIFY(recoverNothing());
    QCOMPARE(recoveryfixture::records().size(), 1);

    helper.kill(); // SIGKILL: nothing of the helper's own runs any more
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

    Seen question;
    windowdriver::answerMessageBox(QString("Recover"), &question);
    recover_unsaved_work(window);
    QVERIFY(question.shown);
    QCOMPARE(question.title, QString("Recover Unsaved Work"));
    QVERIFY2(question.text.startsWith("Recover unsaved work from ") && question.text.endsWith("?"),
             qPrintable(question.text));
    QVERIFY2(question.details.contains(QDir::toNativeSeparators(picture)), qPrintable(question.details));
    QVERIFY(question.details.contains("320 x 240"));

    QVERIFY(window->canvas());
    QImage painted;
    QString reason;
    QVERIFY2(load_image(expected, &painted, &reason), qPrintable(reason));
    COMPARE_IMAGES(window->canvas()->image(), painted);
    QCOMPARE(window->fileName(), picture);
    QVERIFY(window->canvas()->isChanged());
    QCOMPARE(windowdriver::shownTitle(window), QString("photo.png*"));

    // The helper's copy goes once the recovered document has one of its own.
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    QVERIFY(written.wait(5000));
    QCOMPARE(recoveryfixture::records(), QStringList({window->autoSaver()->copy().id() + ".json"}));
    RecoveryRecord record;
    QVERIFY(window->autoSaver()->copy().readRecord(&record, &reason));
    QCOMPARE(record.fileName, picture);

    // Saving writes the recovered picture back to its file, and ends the copy.
    Seen unexpected;
    windowdriver::watchForModal(&unexpected);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(!unexpected.shown, qPrintable(unexpected.className));
    QVERIFY(!window->canvas()->isChanged());
    QVERIFY(load_image(picture, &painted, &reason));
    COMPARE_IMAGES(painted, window->canvas()->image());
    QVERIFY(recoveryfixture::files().isEmpty());
}

void TestRecovery::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("discard") << "Discard" << false;
    QTest::newRow("later") << "Later" << true;
    QTest::newRow("escape") << "" << true;
}

void TestRecovery::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    const QImage picture = recoveryfixture::translucentPicture(QSize(64, 48));
    QVERIFY(!recoveryfixture::leaveCopy("1-00000000e1f7", picture, QString()).isEmpty());
    const QStringList left = recoveryfixture::files();
    Seen question;
    if (answer.isEmpty())
        testutil::answerNextModal([&](QWidget* modal) {
            windowdriver::record(modal, &question);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
    else
        windowdriver::answerMessageBox(answer, &question);
    recover_unsaved_work(window);
    QVERIFY(question.shown);
    QVERIFY2(question.details.startsWith("Untitled (64 x 48 pixels)"), qPrintable(question.details));
    QVERIFY(!window->canvas());
    QCOMPARE(recoveryfixture::files(), kept ? left : QStringList());
    if (!kept)
        return;
    // Kept for the next start, which asks again.
    Seen again;
    windowdriver::answerMessageBox(QString("Discard"), &again);
    recover_unsaved_work(window);
    QVERIFY(again.shown);
    QVERIFY(recoveryfixture::files().isEmpty());
}

void TestRecovery::damagedCopyReportedAndRemoved_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("picture cut short") << "cut";
    QTest::newRow("picture missing") << "missing";
    QTest::newRow("record not a record") << "record";
    QTest::newRow("picture of another size") << "size";
}

void TestRecovery::damagedCopyReportedAndRemoved()
{
    QFETCH(QString, damage);
    const QString path = recoveryfixture::leaveCopy("1-00000000da7a", recoveryfixture::translucentPicture(QSize(200, 100)),
                                                    fixture->filePath("a.png"));
    QVERIFY(!path.isEmpty());
    const RecoveryCopy copy(recoveryfixture::folder(), "1-00000000da7a");
    QFile file(damage == "record" || damage == "size" ? copy.recordPath() : path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray contents = file.readAll();
    if (damage == "cut") {
        QVERIFY(file.resize(contents.size() / 2));
    } else if (damage == "missing") {
        QVERIFY(file.remove());
    } else if (damage == "record") {
        QVERIFY(file.resize(0));
        QVERIFY(file.write("{\"format\": 1, \"wid") > 0);
    } else {
        RecoveryRecord record;
        QString reason;
        QVERIFY(RecoveryRecord::fromJson(contents, &record, &reason));
        record.size = QSize(201, 100);
        QVERIFY(file.resize(0));
        QVERIFY(file.write(record.toJson()) > 0);
    }
    file.close();

    Seen report;
    windowdriver::answerMessageBox(QMessageBox::Ok, &report);
    recover_unsaved_work(window);
    QVERIFY(report.shown);
    QCOMPARE(report.title, QString("Recover Unsaved Work"));
    QVERIFY2(report.text.contains("cannot be recovered"), qPrintable(report.text));
    QVERIFY(!window->canvas());
    QVERIFY2(recoveryfixture::files().isEmpty(), qPrintable(recoveryfixture::files().join(' ')));
}

void TestRecovery::recordNamingAPictureElsewhereRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../victim.tiff";
    QTest::newRow("subfolder") << "sub/victim.tiff";
    QTest::newRow("backslash") << "..\\victim.tiff";
    QTest::newRow("dot dot") << "..";
}

// A record whose picture name would lead out of the recovery folder or into
// a folder of it is refused as damaged: the file it names is neither opened
// nor removed.
void TestRecovery::recordNamingAPictureElsewhereRefused()
{
    QFETCH(QString, name);
    const QString id = "1-00000000e15e";
    QVERIFY(!recoveryfixture::leaveCopy(id, recoveryfixture::translucentPicture(QSize(20, 10)), QString()).isEmpty());
    const RecoveryCopy copy(recoveryfixture::folder(), id);
    QFile recordFile(copy.recordPath());
    QVERIFY(recordFile.open(QIODevice::ReadWrite));
    RecoveryRecord record;
    QString reason;
    QVERIFY(RecoveryRecord::fromJson(recordFile.readAll(), &record, &reason));
    record.imageName = name;
    QVERIFY(recordFile.resize(0));
    QVERIFY(recordFile.write(record.toJson()) > 0);
    recordFile.close();
    // What the name would reach, when it names a file, holds a picture of the record's size.
    const QString victim = QDir(recoveryfixture::folder()).filePath(QString(name).replace('\\', '/'));
    const bool namesFile = QFileInfo(victim).fileName() == "victim.tiff";
    if (namesFile) {
        QVERIFY(QDir().mkpath(QFileInfo(victim).absolutePath()));
        QVERIFY(recoveryfixture::translucentPicture(QSize(20, 10)).save(victim, "TIFF"));
    }

    Seen report;
    windowdriver::answerMessageBox(QMessageBox::Ok, &report);
    recover_unsaved_work(window);
    QVERIFY(report.shown);
    QVERIFY2(report.text.contains("cannot be recovered"), qPrintable(report.text));
    QVERIFY(!window->canvas());
    if (namesFile) {
        QVERIFY(QFile::exists(victim));
        QVERIFY(QFile::remove(victim));
        QDir(recoveryfixture::folder()).rmdir("sub");
    }
}

// Each copy is asked about in turn; recovering a second one while the first
// is still unsaved asks about the first, and Cancel keeps the second.
void TestRecovery::severalCopiesOfferedInTurn()
{
    const QImage first = recoveryfixture::translucentPicture(QSize(30, 20));
    const QImage second = recoveryfixture::translucentPicture(QSize(40, 30));
    const QImage third = recoveryfixture::translucentPicture(QSize(50, 40));
    QVERIFY(!recoveryfixture::leaveCopy("1-00000000000a", first, QString()).isEmpty());
    QVERIFY(!recoveryfixture::leaveCopy("1-00000000000b", second, fixture->filePath("b.png")).isEmpty());
    QVERIFY(!recoveryfixture::leaveCopy("1-00000000000c", third, fixture->filePath("c.png")).isEmpty());

    // No copy of the recovered document is due while the questions are up
    // (copies are written under dialogs): the second copy is still there after.
    window->autoSaver()->setInterval(60 * 60 * 1000);
    Seen askedFirst, askedSecond, askedThird, unsaved;
    windowdriver::answerMessageBox(QString("Later"), &askedFirst, [&]() {
        windowdriver::answerMessageBox(QString("Recover"), &askedSecond, [&]() {
            windowdriver::answerMessageBox(QString("Recover"), &askedThird, [&]() {
                windowdriver::answerMessageBox(QMessageBox::Cancel, &unsaved);
            });
        });
    });
    recover_unsaved_work(window);
    QVERIFY(askedFirst.details.startsWith("Untitled"));
    QVERIFY(askedSecond.details.startsWith(QDir::toNativeSeparators(fixture->filePath("b.png"))));
    QVERIFY(askedThird.details.startsWith(QDir::toNativeSeparators(fixture->filePath("c.png"))));
    QCOMPARE(unsaved.title, QString("Unsaved Changes"));
    QVERIFY(window->canvas());
    COMPARE_IMAGES(window->canvas()->image(), second);
    QCOMPARE(window->fileName(), fixture->filePath("b.png"));
    // The first was kept for later, the third because Cancel called it off;
    // the second stays until the document has its own copy.
    QCOMPARE(recoveryfixture::records(), QStringList({"1-00000000000a.json", "1-00000000000b.json", "1-00000000000c.json"}));
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    window->autoSaver()->setInterval(10);
    QVERIFY(written.wait(5000));
    QCOMPARE(recoveryfixture::records(),
             QStringList({"1-00000000000a.json", "1-00000000000c.json", window->autoSaver()->copy().id() + ".json"}));
}

// A second window in this process stands for a second instance: its copy,
// locked while it runs, is not offered, and goes with it.
void TestRecovery::runningWindowsCopyNotOffered()
{
    auto other = std::make_unique<MainWindow>();
    other->autoSaver()->setInterval(10);
    other->setCanvas(new Canvas);
    other->setFilename("");
    QSignalSpy written(other->autoSaver(), &AutoSaver::copyWritten);
    QVERIFY(other->canvas()->undoSnapshot());
    other->canvas()->image().fill(0xff336699);
    QVERIFY(written.wait(5000));
    QCOMPARE(recoveryfixture::records().size(), 1);

    QVERIFY(recoverNothing());
    QCOMPARE(recoveryfixture::records().size(), 1);
    other->canvas()->setChanged(false);
    other.reset();
    QVERIFY(recoveryfixture::files().isEmpty());
}

void TestRecovery::abandonedLockOffersCopy_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("offered");
    QTest::newRow("empty") << QByteArray() << 600 << true;
    QTest::newRow("garbled") << QByteArray("\x17\xfe\x00 not a process\n", 18) << 600 << true;
    QTest::newRow("no line but a word") << QByteArray("pintamo") << 600 << true;
    QTest::newRow("process that ended")
        << "999999999\npintamo\n" + QSysInfo::machineHostName().toUtf8() + "\n" << 600 << true;
    // A lock being made this moment, by a process that has not written it yet.
    QTest::newRow("empty, just made") << QByteArray() << 0 << false;
}

// A lock that names no living process of this program is stale: its copy is
// offered as if there were no lock.
void TestRecovery::abandonedLockOffersCopy()
{
    QFETCH(QByteArray, lock);
    QFETCH(int, ageSeconds);
    QFETCH(bool, offered);
    const QString id("1-0000000010cc");
    QVERIFY(!recoveryfixture::leaveCopy(id, recoveryfixture::translucentPicture(QSize(40, 30)), QString()).isEmpty());
    QFile file(RecoveryCopy(recoveryfixture::folder(), id).filePath(id + ".lock"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(lock), qint64(lock.size()));
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    file.close();

    Seen question;
    windowdriver::answerMessageBox(QString("Later"), &question);
    recover_unsaved_work(window);
    if (!offered)
        QTest::qWait(20); // the answer's watch runs on the next pass
    QCOMPARE(question.shown, offered);
    if (offered)
        QVERIFY2(question.details.startsWith("Untitled (40 x 30 pixels)"), qPrintable(question.details));
    if (!offered)
        windowdriver::watchForModal(nullptr);
    QCOMPARE(recoveryfixture::records(), QStringList({id + ".json"}));
}

// Files the program did not make are left alone, however they are named;
// what its naming scheme made without a record (a writer that ended before
// its first copy was whole) is removed.
void TestRecovery::foreignFilesLeftAlone()
{
    QVERIFY(QDir().mkpath(recoveryfixture::folder()));
    const QStringList foreign {"holiday.png", "notes.txt", "1-x.json", "12.json", "1-00000000000a.png",
                               "1-00000000000A.json", "1-00000000000a.1.tiff.bak", ".hidden.1.tiff"};
    for (const QString& name : foreign) {
        QFile file(recoveryfixture::folder() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("the user's own, " + name.toUtf8()) > 0);
    }
    const QString orphan("1-0000000000f0");
    const RecoveryCopy left(recoveryfixture::folder(), orphan);
    QVERIFY(recoveryfixture::translucentPicture(QSize(8, 8)).save(left.filePath(left.pictureName(1, "tiff"))));

    // Every dialog is closed as it comes: a foreign file taken for a copy
    // could bring several.
    QStringList dialogs;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&dialogs]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs << modal->windowTitle();
            modal->close();
        }
    });
    closer.start(10);
    recover_unsaved_work(window);
    closer.stop();
    QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(", ")));
    QStringList expected = foreign;
    expected.sort();
    QCOMPARE(recoveryfixture::files(), expected);
    for (const QString& name : foreign) {
        QFile file(recoveryfixture::folder() + "/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "the user's own, " + name.toUtf8());
    }
}

// A folder that an older start left open to others is closed at the next
// start, also when it holds no copy to offer.
void TestRecovery::openFolderTightenedAtStart()
{
    QVERIFY(QDir().mkpath(recoveryfixture::folder()));
    QVERIFY(QFile::setPermissions(recoveryfixture::folder(), QFileDevice::Permissions(0x7777)));
    QVERIFY(recoverNothing());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFileInfo(recoveryfixture::folder()).permissions();
    QCOMPARE(now & others, QFileDevice::Permissions());
    QVERIFY(now & QFileDevice::ReadOwner && now & QFileDevice::WriteOwner && now & QFileDevice::ExeOwner);
}

// A copy of a 48 MP picture, then a start whose address space is capped far
// below what the picture needs: the copy is kept and the user told so; the
// next start, with memory enough, recovers it.
void TestRecovery::copyShortOfMemoryKept()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("an address-space cap cannot be set under AddressSanitizer, whose shadow memory needs terabytes of it");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("an address-space cap cannot be set under AddressSanitizer, whose shadow memory needs terabytes of it");
#endif
#endif
    const QImage picture = recoveryfixture::translucentPicture(QSize(8000, 6000));
    QVERIFY(!recoveryfixture::leaveCopy("1-00000000048a", picture, fixture->filePath("large.png")).isEmpty());
    const QStringList left = recoveryfixture::files();

    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(QCoreApplication::applicationFilePath(), {shortOfMemoryOption});
    QVERIFY(start.waitForFinished(120000));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 0);
    const QString said = QString::fromUtf8(start.readAllStandardOutput());
    QVERIFY2(said.startsWith("Not enough memory to recover the unsaved work from ")
                 && said.endsWith("now; it is kept for the next start."),
             qPrintable(said));
    QCOMPARE(recoveryfixture::files(), left);

    Seen question;
    windowdriver::answerMessageBox(QString("Recover"), &question);
    recover_unsaved_work(window);
    QVERIFY(question.shown);
    QVERIFY2(question.details.contains("8000 x 6000"), qPrintable(question.details));
    QVERIFY(window->canvas());
    COMPARE_IMAGES(window->canvas()->image(), picture);
}

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    if (argc == 2 && std::strcmp(argv[1], shortOfMemoryOption) == 0) {
        QApplication app(argc, argv);
        return recover_short_of_memory();
    }
    if (argc == 4 && std::strcmp(argv[1], leaveCopyOption) == 0) {
        QApplication app(argc, argv);
        return leave_copy_and_wait(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_recovery.moc"
