#include "canvas.h"
#include "commandline.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "windowdriver.h"
#include "windowfixture.h"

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
    explicit TestDesktopStartup(const QString& file) : file(file) {}

private slots:
    void toolkitOptionsReachApplication();

private:
    QString file;
};

void TestDesktopStartup::toolkitOptionsReachApplication()
{
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff20a040);
    QVERIFY(image.save(file));

    // The toolkit took "-style fusion" for itself.
    QCOMPARE(QApplication::style()->name(), QString("fusion"));
    QCOMPARE(QApplication::arguments().size(), 2);
    QCOMPARE(QApplication::arguments().at(1), file);

    WindowFixture fixture;
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    windowdriver::Seen unexpected;
    windowdriver::watchForModal(&unexpected);
    QVERIFY(open_startup_file(window, CommandLine(QApplication::arguments()).file()));
    QVERIFY(!unexpected.shown);
    QVERIFY(window->document());
    QCOMPARE(window->fileName(), file);
    COMPARE_IMAGES(window->document()->image(), image);
    QCOMPARE(windowdriver::shownTitle(window), QString("start.png"));
}

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QByteArray program(argv[0]);
    QByteArray style("-style");
    QByteArray fusion("fusion");
    QByteArray file = dir.filePath("start.png").toLocal8Bit();
    std::vector<char*> arguments {program.data(), style.data(), fusion.data(), file.data(), nullptr};
    int count = int(arguments.size()) - 1;
    QApplication app(count, arguments.data());
    TestDesktopStartup test(QString::fromLocal8Bit(file));
    // The test's own options (a test function, -v2, ...) go to QtTest alone.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_commandline.moc"
