#include "mainwindow.h"

#include "autosaver.h"
#include "canvas.h"
#include "clipboardcommands.h"
#include "clipboardreader.h"
#include "colorpanel.h"
#include "filecommands.h"
#include "filter.h"
#include "filterrunner.h"
#include "layerswidget.h"
#include "recentfileskeeper.h"
#include "recentfilesmenu.h"
#include "scrolledcanvas.h"
#include "statusbar.h"
#include "statusfields.h"
#include "toolbox.h"
#include "tooloptionsbar.h"
#include "toolsettingfield.h"
#include "windowmenus.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , currentCanvas(nullptr)
    , colors(nullptr)
    , toolSettingField(new ToolSettingField)
    , toolOptionsBar(new ToolOptionsBar)
    , statusFields(new StatusFields)
    , filterRunner(new FilterRunner(this, this))
    , autoSave(new AutoSaver(this))
    , clipboardReader(new ClipboardReader(this))
    , clipboardCommands(new ClipboardCommands(this, clipboardReader))
    , windowSettings(this)
    , imageCommands(this)
    , layerCommands(this)
{
    setCentralWidget(new QWidget);
    setStatusBar(new StatusBar);
    statusBar()->addPermanentWidget(toolSettingField);
    statusBar()->addPermanentWidget(statusFields);
    setAcceptDrops(true);
    // The window holds the keyboard focus, which it passes on to the canvas
    // (keyPressEvent()): the menu bar gives it back when its keyboard mode
    // ends, a dialog when it closes, and a click anywhere that takes no focus
    // of its own (the canvas, the tool bar) takes it back.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    resize(800, 500);
    toolBox = new ToolBox(this, this);
    connect(toolBox, &ToolBox::toolChosen, this, &MainWindow::useTool);
    toolSettingField->showTool(toolBox->chosenTool());
    addToolBar(Qt::TopToolBarArea, toolOptionsBar);
    toolOptionsBar->showTool(toolBox->chosenTool());
    initMenus();
    initColorDock();
    initLayersDock();
    connect(autoSave, &AutoSaver::failed, this, [this](const QString& text) { statusBar()->showMessage(text); });
    connect(clipboardReader, &ClipboardReader::readingChanged, this, [this](bool reading) {
        if (reading)
            setStatus(tr("Reading the clipboard..."));
    });
    // A piece just pasted is dragged with the Move tool.
    connect(clipboardCommands, &ClipboardCommands::pieceFloated, this,
            [this]() { toolBox->choose(QStringLiteral("move")); });
    windowSettings.restore();
    menus->updateDocumentActions();
    menus->updateSelectionActions();
    menus->updateClipboardActions();
}

MainWindow::~MainWindow()
{
    // The canvas goes first, while the window is whole: a tool it deactivates
    // on the way out may still call setStatus().
    delete currentCanvas;
    currentCanvas = nullptr;
}

void MainWindow::setCanvas(Canvas* newCanvas)
{
    // The old document is discarded now rather than on the next event-loop
    // pass, so the tools it leaves are released before a new canvas takes them.
    // It stays the central widget until its successor takes its place: a
    // window without one lays its docks out over the whole of it.
    QWidget* old = centralWidget();
    if (currentCanvas) {
        currentCanvas->disconnect(this);
        currentCanvas->document()->disconnect(this);
        currentCanvas->document()->disconnect(menus);
    }
    currentCanvas = newCanvas;
    if (!currentCanvas) {
        setCentralWidget(new QWidget);
        toolBox->setEnabled(false);
        setWindowModified(false);
    } else {
        auto* scrolled = new ScrolledCanvas(currentCanvas);
        scrolled->resize(old->size());
        currentCanvas->resize(old->size());
        currentCanvas->init();
        setWindowModified(currentCanvas->document()->isChanged());
        connect(currentCanvas->document(), &Document::changedFlagChanged, this, &QWidget::setWindowModified);
        connect(currentCanvas->document(), &Document::selectionChanged, menus, &WindowMenus::updateSelectionActions);
        connect(currentCanvas->document(), &Document::fileNameChanged, this, &MainWindow::showTitle);
        connect(currentCanvas->document(), &Document::layersChanged, menus, &WindowMenus::updateLayerActions);
        setCentralWidget(scrolled);
        // Shown now, not on the next pass as a new child would be: a layout
        // run in between would give the docks the hidden canvas's width.
        scrolled->show();
        QTimer::singleShot(0, this, &MainWindow::newCanvasDone);
        toolBox->setEnabled(true);
    }
    showTitle();
    statusFields->setCanvas(currentCanvas);
    layersWidget->setDocument(currentCanvas ? currentCanvas->document() : nullptr);
    autoSave->setDocument(currentCanvas ? currentCanvas->document() : nullptr);
    delete old;
    // The document starts with the tool the tool bar shows, taken over from
    // the old document now that that one has let go of it.
    if (currentCanvas && toolBox->chosenTool())
        useTool(toolBox->chosenTool());
    menus->updateDocumentActions();
    menus->updateSelectionActions();
    menus->updateClipboardActions();
}

void MainWindow::setFilename(const QString& f)
{
    if (currentCanvas)
        currentCanvas->document()->setFileName(f);
    showTitle();
}

void MainWindow::showTitle()
{
    // "[*]" shows as "*" while the document has unsaved changes; a "[*]" in
    // the name itself is doubled, which the title shows as one literal "[*]".
    QString name = fileCommands->documentName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(fileName().isNull() ? QString() : name + QStringLiteral("[*]"));
}

QString MainWindow::fileName() const
{
    return currentCanvas ? currentCanvas->document()->fileName() : QString();
}

bool MainWindow::save()
{
    return fileCommands->save();
}

bool MainWindow::maybeSave()
{
    return fileCommands->maybeSave();
}

void MainWindow::setStatus(const QString& text)
{
    // The text is kept so that event() can bring it back after a menu tip. Messages shown directly
    // on the status bar, such as the one for low memory, are not kept and give way to this hint.
    statusHint = text;
    statusBar()->showMessage(text);
}

void MainWindow::showLowMemory()
{
    statusBar()->showMessage(Canvas::lowMemoryMessage());
}

void MainWindow::toolSettingChanged(const Tool* tool)
{
    if (tool == toolSettingField->shownTool())
        toolSettingField->showTool(tool);
    if (tool == toolOptionsBar->shownTool())
        toolOptionsBar->refresh();
}

bool MainWindow::event(QEvent* e)
{
    // A menu entry shows its status tip while it is under the pointer and an
    // empty one when it is left: the tool's hint comes back then.
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        statusBar()->showMessage(tip.isEmpty() ? statusHint : tip);
        // Returning here keeps QMainWindow from handling the tip too, which would blank the bar
        // for an empty one.
        return true;
    }
    return QMainWindow::event(e);
}

QColor MainWindow::drawColor() const
{
    return colors->drawColor();
}

void MainWindow::setDrawColor(const QColor& c)
{
    colors->setDrawColor(c);
}

QColor MainWindow::secondColor() const
{
    return colors->secondColor();
}

void MainWindow::setSecondColor(const QColor& c)
{
    colors->setSecondColor(c);
}

void MainWindow::keyPressEvent(QKeyEvent* e)
{
    if (currentCanvas)
        currentCanvas->keyPressEvent(e);
}

void MainWindow::keyReleaseEvent(QKeyEvent* e)
{
    if (currentCanvas)
        currentCanvas->keyReleaseEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (maybeSave()) {
        // The settings are stored once the close is certain; a cancelled question leaves them
        // unwritten and the window open.
        windowSettings.store();
        e->accept();
    } else {
        e->ignore();
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    // One local file among the URLs is enough to accept the drag. dropEvent() opens the first
    // local one and ignores the rest.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    const auto local = std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (local == urls.end())
        return;
    e->acceptProposedAction();
    // The drag ends before any question or warning is shown, so that the
    // program the file came from is not held waiting.
    const QString path = local->toLocalFile();
    QTimer::singleShot(0, this, [this, path]() {
        if (maybeSave())
            openFile(path);
    });
}

Tool* MainWindow::toolNamed(const QString& id) const
{
    return toolBox->tool(id);
}

void MainWindow::useTool(Tool* tool)
{
    toolSettingField->showTool(tool);
    if (tool != toolOptionsBar->shownTool())
        toolOptionsBar->showTool(tool);
    if (tool != toolBox->tool(QStringLiteral("move")))
        fixFloatingPiece();
    if (tool && currentCanvas) {
        currentCanvas->popTool();
        currentCanvas->pushTool(tool);
    }
}
void MainWindow::invertFilter()
{
    runFilter(menus->filterNamed("Morlert"));
}

void MainWindow::morlelateFilter()
{
    runFilter(menus->filterNamed("Morlelate"));
}

void MainWindow::morlifyFilter()
{
    runFilter(menus->filterNamed("Morlify"));
}

void MainWindow::morlonimateFilter()
{
    runFilter(menus->filterNamed("Morlonimate"));
}

void MainWindow::bumpFilter()
{
    runFilter(menus->filterNamed("Morlelure"));
}

void MainWindow::fixFloatingPiece()
{
    if (currentCanvas && !currentCanvas->document()->fixFloatingPiece())
        showLowMemory();
}

void MainWindow::editPaste()
{
    clipboardCommands->paste();
}

void MainWindow::editPasteAsNewImage()
{
    clipboardCommands->pasteAsNewImage();
}

QStringList MainWindow::recentFiles() const
{
    return recentFilesKeeper->paths();
}

bool MainWindow::openFile(const QString& path)
{
    return fileCommands->openFile(path);
}

bool MainWindow::openLoaded(const QString& path, const LoadedPicture& picture)
{
    return fileCommands->openLoaded(path, picture);
}

void MainWindow::newCanvasDone()
{
    if (currentCanvas)
        currentCanvas->resetView();
}

void MainWindow::filterPrevious()
{
    if (currentCanvas)
        filterRunner->repeatLast(currentCanvas);
}

void MainWindow::initMenus()
{
    // Open Recent is a child of the window rather than of the File menu: the
    // keeper that fills it comes before the menus that run its commands.
    auto* recentMenu = new RecentFilesMenu(this);
    recentFilesKeeper = new RecentFilesKeeper(recentMenu, this);
    fileCommands = new FileCommands(this, windowSettings, recentFilesKeeper, clipboardReader);
    connect(recentFilesKeeper, &RecentFilesKeeper::openChosen, fileCommands, &FileCommands::openRecent);
    menus = new WindowMenus(this, {fileCommands, clipboardCommands, &imageCommands, &layerCommands, recentMenu});
    layersWidget = new LayersWidget(menus->addLayerAction(), menus->deleteLayerAction(), menus->moveLayerUpAction(),
                                    menus->moveLayerDownAction());
}

void MainWindow::initLayersDock()
{
    QDockWidget* dock = new QDockWidget(tr("Layers"));
    dock->setObjectName(QStringLiteral("layers"));
    dock->setWidget(layersWidget);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

void MainWindow::initColorDock()
{
    QDockWidget* dock = new QDockWidget;
    dock->setObjectName(QStringLiteral("colour"));
    colors = new ColorPanel;
    dock->setWidget(colors);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // X and D work wherever the window has the focus, also with the dock closed.
    addAction(colors->swapAction());
    addAction(colors->resetAction());
}

void MainWindow::runFilter(Filter* filter)
{
    if (currentCanvas)
        filterRunner->run(filter, currentCanvas);
}

Filter* MainWindow::previousFilter() const
{
    return filterRunner->lastFilter();
}
