#pragma once

// The set-up of the tests of one tool on a canvas of its own.

#include "canvas.h"
#include "mainwindow.h"

#include <QImage>
#include <QSize>

#include <memory>

// A canvas of `size`, never shown, initialised with `image` (a new image when
// null), view reset, with a `T` on top that is given a main window. The
// window is never shown either: it only gives the tool the drawing colour and
// the status bar. isReady() tells whether the canvas could be initialised;
// the tool is pushed only then. Going away deletes the canvas first, which
// deactivates the tool, then the tool, then the window.
template <class T>
class ToolFixture
{
public:
    explicit ToolFixture(const QSize& size, const QImage& image = QImage())
        : mainWindow(std::make_unique<MainWindow>())
        , toolOnTop(std::make_unique<T>())
        , canvasWidget(image.isNull() ? std::make_unique<Canvas>() : std::make_unique<Canvas>(image))
    {
        canvasWidget->resize(size);
        ready = canvasWidget->init();
        if (!ready)
            return;
        canvasWidget->resetView();
        toolOnTop->setHost(mainWindow.get());
        canvasWidget->pushTool(toolOnTop.get());
    }

    ToolFixture(const ToolFixture&) = delete;
    ToolFixture& operator=(const ToolFixture&) = delete;

    bool isReady() const { return ready; }
    MainWindow* window() const { return mainWindow.get(); }
    T* tool() const { return toolOnTop.get(); }
    Canvas* canvas() const { return canvasWidget.get(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<T> toolOnTop;
    std::unique_ptr<Canvas> canvasWidget;
    bool ready = false;
};
