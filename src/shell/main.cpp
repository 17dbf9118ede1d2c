#include "mainwindow.h"
#include "openstartupfile.h"
#include "recoverunsavedwork.h"
#include "splashdots.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

int main(int argc, char** argv)
{
    // The toolkit takes its own options (-style, -platform, ...) out of the
    // arguments here; the rest are read from arguments() below.
    QApplication app(argc, argv);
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

    MainWindow window;
    window.resize(800, 500);

    splash_dots([] { QThread::msleep(25); },
                [&splash](int, const QString& message) {
                    splash.showMessage(message, Qt::AlignLeft, Qt::white);
                });

    splash.finish(&window);
    window.show();
    open_startup_file(&window, app.arguments());
    // Asked once the window is on screen, so that the question has its parent.
    QTimer::singleShot(0, &window, [&window]() { recover_unsaved_work(&window); });
    return app.exec();
}
