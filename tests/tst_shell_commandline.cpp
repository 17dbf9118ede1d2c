/*
 * Checks the command line at three levels: CommandLine objects built straight from argument lists,
 * the built executable run as a child process, and a main window opened inside the test. For the
 * last, main() builds the QApplication from arguments of its own, a style option and a picture
 * path, and hands the same path to the test object. The child processes get an environment that
 * points home and settings at a temporary folder, which keeps them off the user's settings and
 * lets the tests look at what was written there.
 */
#include "canvas.h"
#include "commandline.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QProcess>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

// The command line as the program sees it: the application object is built
// from toolkit options followed by a file name, as main() builds it, and the
// file named after the options opens.
class TestDesktopStartup : public QObject
{
    Q_OBJECT

public:
    // Takes the path that main() also put into the application's arguments. Nothing exists there
    // until toolkitOptionsReachApplication() saves a picture to it.
    explicit TestDesktopStartup(const QString& file) : file(file) {}

private slots:
    void toolkitOptionsReachApplication();
    void parsing_data();
    void parsing();
    void batchOptions();
    void splashUnlessNoSplash();
    void programAnswers_data();
    void programAnswers();
    void severalFilesOpenFirst();

private:
    // The environment of a program run with its settings in `home`.
    static QProcessEnvironment environmentIn(const QTemporaryDir& home);
    // The program run with `arguments` in a settings folder of its own.
    void startProgram(QProcess* process, const QStringList& arguments, const QTemporaryDir& home);
    // The same with neither a display nor a toolkit platform in the environment.
    void startWithoutDisplay(QProcess* process, const QStringList& arguments, const QTemporaryDir& home);

    QString file;
};

void TestDesktopStartup::parsing_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program name
    QTest::addColumn<bool>("exits");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");   // a piece of standard output
    QTest::addColumn<QString>("errors");   // a piece of standard error
    QTest::addColumn<QString>("picture");  // the file to open

    QTest::newRow("nothing") << QStringList() << false << 0 << "" << "" << "";
    QTest::newRow("one file") << QStringList {"a.png"} << false << 0 << "" << "" << "a.png";
    // More than one file is no failure: the program goes on with the first and says so on standard
    // error.
    QTest::newRow("two files") << QStringList {"a.png", "b.png"} << false << 0 << ""
                               << "edits one picture at a time; opening \"a.png\" only" << "a.png";
    QTest::newRow("--help") << QStringList {"--help"} << true << 0 << "Usage:" << "" << "";
    // Help wins over the file name: the program exits and no picture is named.
    QTest::newRow("-h") << QStringList {"-h", "a.png"} << true << 0 << "--version" << "" << "";
    QTest::newRow("help names the autosave variable")
        << QStringList {"--help"} << true << 0 << "PINTAMO_AUTOSAVE_SECONDS" << "" << "";
    QTest::newRow("help names the batch options")
        << QStringList {"--help"} << true << 0 << "--apply <NAME[:parameter=value,...]>" << "" << "";
    QTest::newRow("--version") << QStringList {"--version"} << true << 0 << "pintamo " PINTAMO_VERSION "\n"
                               << "" << "";
    QTest::newRow("unknown option") << QStringList {"--frobnicate", "a.png"} << true << 2 << ""
                                    << "Unknown option 'frobnicate'" << "";
    QTest::newRow("unknown short option") << QStringList {"-x"} << true << 2 << "" << "pintamo --help" << "";
    // After "--" nothing is read as an option, so a name starting with a dash can be opened.
    QTest::newRow("dash name after --") << QStringList {"--", "-dash.png"} << false << 0 << "" << ""
                                        << "-dash.png";
    // The toolkit's options, read before the toolkit has taken them out.
    QTest::newRow("toolkit option with value") << QStringList {"-style", "fusion", "a.png"} << false << 0 << ""
                                               << "" << "a.png";
    // The joined form carries its value after the equals sign and "-reverse" takes none, so
    // neither swallows "a.png".
    QTest::newRow("toolkit option joined") << QStringList {"--platform=offscreen", "-reverse", "a.png"} << false
                                           << 0 << "" << "" << "a.png";
    // This option takes the next argument as its value, so "b.png" is a window title and no file
    // is left to open.
    QTest::newRow("toolkit option's value is no file") << QStringList {"-qwindowtitle", "b.png"} << false << 0
                                                       << "" << "" << "";
    // Batch command lines that cannot run.
    QTest::newRow("apply without output") << QStringList {"--apply", "morlert", "a.png"} << true << 2 << ""
                                          << "either --output" << "";
    // Giving both outputs and giving neither, as in the row above, lead to the same message, since
    // exactly one of them is needed.
    QTest::newRow("output and output-dir") << QStringList {"--output", "b.png", "--output-dir", "d", "a.png"}
                                           << true << 2 << "" << "either --output" << "";
    QTest::newRow("output of two files") << QStringList {"--output", "c.png", "a.png", "b.png"} << true << 2 << ""
                                         << "--output takes one file, 2 were given" << "";
    QTest::newRow("format with output") << QStringList {"--output", "c.png", "--format", "jpg", "a.png"} << true
                                        << 2 << "" << "--format goes with --output-dir" << "";
    QTest::newRow("batch without file") << QStringList {"--output-dir", "d"} << true << 2 << ""
                                        << "no file to work on" << "";
}

void TestDesktopStartup::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, exits);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QString, picture);
    // The first argument is taken as the program's name, so one is put in front of the row's
    // arguments.
    const CommandLine line(QStringList {"pintamo"} + arguments);
    QCOMPARE(line.exits(), exits);
    QCOMPARE(line.exitCode(), status);
    QVERIFY2(line.output().contains(output), qPrintable(line.output()));
    // Every string contains the empty one, so the check above proves nothing for a row with no
    // output expected. This one does: an empty column demands an empty stream, and a filled one
    // demands some text. The errors are checked the same way.
    QCOMPARE(line.output().isEmpty(), output.isEmpty());
    QVERIFY2(line.errors().contains(errors), qPrintable(line.errors()));
    QCOMPARE(line.errors().isEmpty(), errors.isEmpty());
    QCOMPARE(line.file(), picture);
    // Reads as "a batch line in this table must exit": the batch rows here are all faulty, and the
    // rows that go on to a window must not count as batch.
    QVERIFY(!line.isBatch() || line.exits());
}

void TestDesktopStartup::batchOptions()
{
    const CommandLine line({"pintamo", "--apply", "levels:gamma=2", "--apply", "morlert", "--output-dir", "out",
                            "--format", "webp", "--overwrite", "a.png", "b.jpg"});
    QVERIFY(!line.exits());
    QVERIFY(line.isBatch());
    const CommandLine::Batch& batch = line.batch();
    // The lists are compared in order, so repeated "--apply" options must be kept as given;
    // filters applied in another order can give another picture.
    QCOMPARE(batch.filters, QStringList({"levels:gamma=2", "morlert"}));
    QCOMPARE(batch.inputs, QStringList({"a.png", "b.jpg"}));
    QCOMPARE(batch.outputFolder, QString("out"));
    QCOMPARE(batch.format, QString("webp"));
    QVERIFY(batch.output.isEmpty());
    QVERIFY(batch.overwrite);
    QVERIFY(!batch.listsFilters);
    // In a batch the file names go to the inputs, so there is none for the window to open.
    QVERIFY(line.file().isEmpty());
}

void TestDesktopStartup::splashUnlessNoSplash()
{
    QVERIFY(CommandLine({"pintamo"}).showsSplash());
    QVERIFY(CommandLine({"pintamo", "a.png"}).showsSplash());
    const CommandLine quiet({"pintamo", "--no-splash", "a.png"});
    QVERIFY(!quiet.exits());
    QVERIFY(!quiet.showsSplash());
    QCOMPARE(quiet.file(), QString("a.png"));
    // The option counts after the file name as well as before it.
    QVERIFY(!CommandLine({"pintamo", "a.png", "--no-splash"}).showsSplash());
    QVERIFY(CommandLine({"pintamo", "--help"}).output().contains("--no-splash"));
}

QProcessEnvironment TestDesktopStartup::environmentIn(const QTemporaryDir& home)
{
    // Starts from the test's own environment so that the child keeps things such as its library
    // paths; insert() replaces an entry that is already there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Home and the three XDG folders all move into the temporary folder. Leaving one out could let
    // a run read or change the user's own files, and the tests look for the settings under
    // "config".
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    return environment;
}

void TestDesktopStartup::startProgram(QProcess* process, const QStringList& arguments,
                                      const QTemporaryDir& home)
{
    // QProcess hands over the environment when it starts, so it must be set before start(). That
    // call does not wait for the program; the callers do.
    process->setProcessEnvironment(environmentIn(home));
    process->start(PINTAMO_EXECUTABLE, arguments);
}

void TestDesktopStartup::startWithoutDisplay(QProcess* process, const QStringList& arguments,
                                             const QTemporaryDir& home)
{
    QProcessEnvironment environment = environmentIn(home);
    // Removes the display variables and also the "offscreen" platform that environmentIn() has
    // just put in, since with it the toolkit would need no display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    process->setProcessEnvironment(environment);
    process->start(PINTAMO_EXECUTABLE, arguments);
}

// Run as from a terminal without a window system: no display, no platform
// chosen. Nothing here may need one.
void TestDesktopStartup::programAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::newRow("--help") << QStringList {"--help"} << 0 << "Usage: " << "";
    QTest::newRow("--version") << QStringList {"--version"} << 0 << "pintamo " PINTAMO_VERSION "\n" << "";
    QTest::newRow("toolkit option and --version") << QStringList {"-style", "fusion", "--version"} << 0
                                                  << "pintamo " PINTAMO_VERSION "\n" << "";
    QTest::newRow("unknown option") << QStringList {"--frobnicate"} << 2 << ""
                                    << "pintamo: Unknown option 'frobnicate'.";
    QTest::newRow("unknown option and a file") << QStringList {"--bogus", "a.png"} << 2 << ""
                                               << "pintamo: Unknown option 'bogus'.";
    QTest::newRow("batch option error") << QStringList {"--apply", "morlert", "a.png"} << 2 << ""
                                        << "give either --output";
}

void TestDesktopStartup::programAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    // Declared before the process so that it is destroyed after it: the folder must not be removed
    // while the program may still be using it.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess process;
    startWithoutDisplay(&process, arguments, home);
    // No window, no splash: the answer comes at once.
    QVERIFY(process.waitForFinished(10000));
    // Checked first because the exit code means something only after a normal exit, not after a
    // crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // The expected text has to open the output, so nothing may be printed ahead of it; when none
    // is expected the output must be empty.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    // The toolkit may note things of its own on standard error; the program says nothing there.
    QVERIFY2(errors.isEmpty() ? !err.contains("pintamo") : err.contains(errors), qPrintable(err));
    // Answering on the command line must not create a settings folder.
    QVERIFY(!QFileInfo::exists(home.filePath("config/pintamo")));
}

void TestDesktopStartup::severalFilesOpenFirst()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff000000);
    const QString first = home.filePath("first.png");
    const QString second = home.filePath("second.png");
    QVERIFY(image.save(first) && image.save(second));
    QProcess process;
    startProgram(&process, {first, second}, home);
    QVERIFY(process.waitForStarted());
    // The note comes before the window; the program then runs until it is
    // ended here. The first picture is the one it opens and remembers.
    QString err;
    // The macro evaluates this expression again at each try, and each read takes out only what has
    // arrived since the last. Appending to err keeps the text whole if the message comes in
    // pieces.
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(process.readAllStandardError()))
                                 .contains("edits one picture at a time"),
                             10000);
    QVERIFY2(err.contains(QString("opening \"%1\" only").arg(first)), qPrintable(err));
    // The settings file appears some time after the note, so its arrival is polled for; it is read
    // only after the program has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.filePath("config/pintamo/pintamo.conf")), 15000);
    QVERIFY(process.state() == QProcess::Running);
    // The kill gives the program no chance to save on the way out, so the list read below had to
    // be on disk already.
    process.kill();
    QVERIFY(process.waitForFinished(5000));
    const QSettings remembered(home.filePath("config/pintamo/pintamo.conf"), QSettings::IniFormat);
    // Only the first file may be listed; the second was named on the command line but never
    // opened.
    QCOMPARE(remembered.value("recent/files").toStringList(), QStringList({first}));
}

void TestDesktopStartup::toolkitOptionsReachApplication()
{
    // Written here because main() only chose the path; it has to exist before the window is asked
    // to open it.
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff20a040);
    QVERIFY(image.save(file));

    // The toolkit took "-style fusion" for itself.
    QCOMPARE(QApplication::style()->name(), QString("fusion"));
    // Of the four arguments main() passed, the toolkit has removed "-style" and "fusion", which
    // leaves the program name and the file.
    QCOMPARE(QApplication::arguments().size(), 2);
    QCOMPARE(QApplication::arguments().at(1), file);

    WindowFixture fixture;
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    windowdriver::Seen unexpected;
    // Set up before the file is opened, so that a message box shown while loading would be
    // recorded and fail the test.
    windowdriver::watchForModal(&unexpected);
    QVERIFY(windowdriver::openStartupFile(window, CommandLine(QApplication::arguments()).file()));
    QVERIFY(!unexpected.shown);
    QVERIFY(window->canvas());
    QCOMPARE(window->fileName(), file);
    // PNG keeps pixels without loss and the fill is opaque, so the loaded picture can be compared
    // with the one saved.
    COMPARE_IMAGES(window->canvas()->image(), image);
    // The title shows the bare file name, while fileName() above gives the full path.
    QCOMPARE(windowdriver::shownTitle(window), QString("start.png"));
}

int main(int argc, char** argv)
{
    // Lives until main() returns, so the picture's folder outlasts the application and the test;
    // it is then removed with its contents.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // These arrays own the characters that the argument list points to. QApplication needs its
    // arguments for as long as it lives, so they are declared before it and thus destroyed after
    // it.
    QByteArray program(argv[0]);
    QByteArray style("-style");
    QByteArray fusion("fusion");
    QByteArray file = dir.filePath("start.png").toLocal8Bit();
    std::vector<char*> arguments {program.data(), style.data(), fusion.data(), file.data(), nullptr};
    // Leaves out the closing null pointer: five entries give a count of 4. QApplication takes the
    // count by reference and lowers it to 2 here, so it must be a variable that outlives the
    // application.
    int count = int(arguments.size()) - 1;
    QApplication app(count, arguments.data());
    // Decoded from the same bytes that the application was given, so the path can be compared with
    // the application's second argument.
    TestDesktopStartup test(QString::fromLocal8Bit(file));
    // The test's own options (a test function, -v2, ...) go to QtTest alone.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_commandline.moc"
