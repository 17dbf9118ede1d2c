#include "commandline.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "recoverunsavedwork.h"
#include "setapplicationidentity.h"
#include "splashdots.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// What the command line asks the program to print, on its two streams.
void print(const CommandLine& line)
{
    fputs(qPrintable(line.output()), stdout);
    fputs(qPrintable(line.errors()), stderr);
}

// The arguments before the toolkit has seen them.
QStringList raw_arguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered without a window system, which a
    // terminal may not have.
    if (CommandLine::asksForInformation(raw_arguments(argc, argv))) {
        QCoreApplication core(argc, argv);
        set_application_identity();
        const CommandLine line(QCoreApplication::arguments());
        print(line);
        return line.exitCode();
    }

    // The toolkit takes its own options (-style, -platform, ...) out of the
    // arguments here; the rest are the program's.
    QApplication app(argc, argv);
    set_application_identity();
    const CommandLine line(QApplication::arguments());
    print(line);
    if (line.exits())
        return line.exitCode();
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pintamo.Pintamo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.pintamo.Pintamo"),
                                                 QIcon(QStringLiteral(":/data/icon.png"))));

    // Plug-ins deployed beside the program: <exe dir>/../plugins. A failed cd
    // leaves the directory reached so far, which is added all the same.
    QDir dir(QApplication::applicationDirPath());
    dir.cdUp();
    dir.cd(QStringLiteral("plugins"));
    QApplication::addLibraryPath(dir.absolutePath());

    QSplashScreen splash(QPixmap(QStringLiteral(":/data/splash.png")));
    splash.show();
    app.processEvents();

    // 800 x 500 unless the window remembers another size.
    MainWindow window;

    splash_dots([] { QThread::msleep(25); },
                [&splash](int, const QString& message) {
                    splash.showMessage(message, Qt::AlignLeft, Qt::white);
                });

    splash.finish(&window);
    window.show();
    open_startup_file(&window, line.file());
    // Asked once the window is on screen, so that the question has its parent.
    QTimer::singleShot(0, &window, [&window]() { recover_unsaved_work(&window); });
    return app.exec();
}
