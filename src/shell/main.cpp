#include "batchrun.h"
#include "commandline.h"
#include "mainwindow.h"
#include "openstartupfile.h"
#include "raisedecodinglimit.h"
#include "recoverunsavedwork.h"
#include "setapplicationidentity.h"
#include "splash.h"

#include "loadpicture.h"

#include <QApplication>
#include <QDir>
#include <QFuture>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <optional>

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
    // The command line is read before any application object, so that help,
    // version, a batch run and every error need no window system, which a
    // terminal may not have.
    set_application_identity();
    const CommandLine line(raw_arguments(argc, argv));
    print(line);
    if (line.exits())
        return line.exitCode();
    if (line.isBatch()) {
        // Some filters build their pictures through the toolkit's pixmaps,
        // which want a GUI application: one that shows nothing, on a platform
        // that needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication gui(argc, argv);
        return BatchRun(line.batch()).exec(stdout, stderr);
    }

    // The toolkit takes its own options (-style, -platform, ...) out of the
    // arguments here.
    QApplication app(argc, argv);
    // Before any image is decoded, the toolkit's own decoding of a clipboard's
    // image included.
    raise_decoding_limit();
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pintamo.Pintamo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.pintamo.Pintamo"),
                                                 QIcon(QStringLiteral(":/data/icon.png"))));

    // Plug-ins deployed beside the program: <exe dir>/../plugins. A failed cd
    // leaves the directory reached so far, which is added all the same.
    QDir dir(QApplication::applicationDirPath());
    dir.cdUp();
    dir.cd(QStringLiteral("plugins"));
    QApplication::addLibraryPath(dir.absolutePath());

    // The picture named on the command line is read on a worker thread while
    // the splash shows and the window is built.
    std::optional<Splash> splash;
    if (line.showsSplash()) {
        splash.emplace(QPixmap(QStringLiteral(":/data/splash.png")));
        splash->show();
        app.processEvents();
    }
    QFuture<LoadedPicture> reading = start_reading_startup_file(line.file());

    // 800 x 500 unless the window remembers another size.
    MainWindow window;
    if (splash)
        splash->run();

    // The window first: finish() waits for the window it is given to be
    // exposed, up to a second, before it closes the splash.
    window.show();
    if (splash)
        splash->finish(&window);
    open_startup_file(&window, line.file(), reading);
    // Asked once the window is on screen, so that the question has its parent.
    QTimer::singleShot(0, &window, [&window]() { recover_unsaved_work(&window); });
    return app.exec();
}
