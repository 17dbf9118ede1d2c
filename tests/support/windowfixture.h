#pragma once

// The set-up of the tests that drive the main window.

#include "mainwindow.h"
#include "windowdriver.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A shown, active main window of `size` (an invalid size leaves the window
// at its own) and a temporary folder for its files, with a new document
// (File, New) when asked. isReady() tells whether all of that could be had.
// Going away asks nothing: the document's changed flag is cleared, then the
// window is deleted, then the folder.
class WindowFixture
{
public:
    enum Start { Empty, NewDocument };

    explicit WindowFixture(Start start = Empty, const QSize& size = QSize(800, 500))
        : mainWindow(std::make_unique<MainWindow>())
    {
        if (size.isValid())
            mainWindow->resize(size);
        ready = windowdriver::showActive(mainWindow.get()) && folder.isValid();
        if (ready && start == NewDocument) {
            windowdriver::press(mainWindow.get(), Qt::Key_N, Qt::ControlModifier);
            // The New Image dialog was the active window last: the window
            // is made active again, as a window manager would.
            ready = QTest::qWaitFor([this]() { return mainWindow->canvas() != nullptr; })
                && windowdriver::showActive(mainWindow.get());
        }
    }

    ~WindowFixture()
    {
        if (mainWindow->canvas())
            mainWindow->canvas()->setChanged(false);
        mainWindow.reset();
    }

    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    bool isReady() const { return ready; }
    MainWindow* window() const { return mainWindow.get(); }
    QString folderPath() const { return folder.path(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }

    // Saves `picture` as a PNG called `name` in the folder and opens it as the
    // document, as File, Open would, its view reset; null when that fails.
    Canvas* openPicture(const QImage& picture, const QString& name = QStringLiteral("picture.png"))
    {
        const QString path = filePath(name);
        if (!picture.save(path) || !mainWindow->openFile(path))
            return nullptr;
        QTest::qWait(0); // the deferred view reset
        return mainWindow->canvas();
    }

private:
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> mainWindow;
    bool ready = false;
};
