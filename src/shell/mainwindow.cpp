#include "mainwindow.h"

#include "autosaver.h"
#include "canvas.h"
#include "clipboardcommands.h"
#include "clipboardimage.h"
#include "colorpanel.h"
#include "filecommands.h"
#include "filter.h"
#include "filterregistry.h"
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

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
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
    , cropAction(nullptr)
    , pasteAction(nullptr)
    , pasteAsNewImageAction(nullptr)
    , autoSave(new AutoSaver(this))
    , clipboardCommands(new ClipboardCommands(this))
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
    initMenu();
    initColorDock();
    initLayersDock();
    connect(autoSave, &AutoSaver::failed, this, [this](const QString& text) { statusBar()->showMessage(text); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::updateClipboardActions);
    // A piece just pasted is dragged with the Move tool.
    connect(clipboardCommands, &ClipboardCommands::pieceFloated, this,
            [this]() { toolBox->choose(QStringLiteral("move")); });
    windowSettings.restore();
    updateDocumentActions();
    updateSelectionActions();
    updateClipboardActions();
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
        connect(currentCanvas->document(), &Document::selectionChanged, this, &MainWindow::updateSelectionActions);
        connect(currentCanvas->document(), &Document::fileNameChanged, this, &MainWindow::showTitle);
        connect(currentCanvas->document(), &Document::layersChanged, this, &MainWindow::updateLayerActions);
        setCentralWidget(scrolled);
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
    updateDocumentActions();
    updateSelectionActions();
    updateClipboardActions();
}

void MainWindow::updateDocumentActions()
{
    for (QAction* action : std::as_const(documentActions))
        action->setEnabled(currentCanvas != nullptr);
    updateLayerActions();
}

void MainWindow::updateLayerActions()
{
    const Document* document = currentCanvas ? currentCanvas->document() : nullptr;
    const int count = document ? document->layerCount() : 0;
    const int active = document ? document->activeLayer() : 0;
    deleteLayerAction->setEnabled(count > 1);
    mergeLayerDownAction->setEnabled(document && active > 0);
    flattenAction->setEnabled(count > 1);
    moveLayerUpAction->setEnabled(document && active < count - 1);
    moveLayerDownAction->setEnabled(document && active > 0);
}

void MainWindow::updateSelectionActions()
{
    cropAction->setEnabled(currentCanvas && !currentCanvas->document()->isMaskEmpty());
}

void MainWindow::updateClipboardActions()
{
    // From the offered types alone: this runs at every change of the
    // clipboard, and fetching data could wait on a slow owner each time.
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    const bool available = offered && ClipboardImage::offersImage(offered->formats());
    pasteAction->setEnabled(currentCanvas && available);
    pasteIntoNewLayerAction->setEnabled(currentCanvas && available);
    pasteAsNewImageAction->setEnabled(available);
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
        windowSettings.store();
        e->accept();
    } else {
        e->ignore();
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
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
    runFilter(filterNamed("Morlert"));
}

void MainWindow::morlelateFilter()
{
    runFilter(filterNamed("Morlelate"));
}

void MainWindow::morlifyFilter()
{
    runFilter(filterNamed("Morlify"));
}

void MainWindow::morlonimateFilter()
{
    runFilter(filterNamed("Morlonimate"));
}

void MainWindow::bumpFilter()
{
    runFilter(filterNamed("Morlelure"));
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

void MainWindow::initMenu()
{
    QMenuBar* bar = new QMenuBar;

    QMenu* file = bar->addMenu(tr("&File"));
    auto* recentMenu = new RecentFilesMenu(file);
    recentFilesKeeper = new RecentFilesKeeper(recentMenu, this);
    fileCommands = new FileCommands(this, windowSettings, recentFilesKeeper);
    addMenuItem(file, tr("New..."), "Ctrl+N", [this]() { fileCommands->newFile(); });
    addMenuItem(file, tr("Open..."), "Ctrl+O", [this]() { fileCommands->open(); });
    file->addMenu(recentMenu);
    connect(recentFilesKeeper, &RecentFilesKeeper::openChosen, fileCommands, &FileCommands::openRecent);
    documentActions << addMenuItem(file, tr("Save"), "Ctrl+S", [this]() { fileCommands->save(); });
    documentActions << addMenuItem(file, tr("Save As..."), "Ctrl+Shift+S", [this]() { fileCommands->saveAs(); });
    documentActions << addMenuItem(file, tr("Close"), "Ctrl+W", [this]() { fileCommands->close(); });
    file->addSeparator();
    // The application closes its windows first; closeEvent() asks about
    // unsaved changes and may call the quit off.
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &QApplication::quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    // Undo drops a floating piece instead of fixing it (Document::undo()).
    QAction* undo = edit->addAction(tr("Undo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    connect(undo, &QAction::triggered, this, [this]() {
        if (currentCanvas)
            currentCanvas->document()->undo();
    });
    documentActions << undo;
    QAction* redo = addDocumentItem(edit, tr("Redo"), "Ctrl+R", [](Canvas& canvas) { canvas.document()->redo(); });
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addSeparator();
    QAction* cut = addDocumentItem(edit, tr("Cut"), nullptr, [this](Canvas&) { clipboardCommands->cut(); });
    cut->setShortcuts(QKeySequence::Cut);
    cut->setStatusTip(tr("Copy the selection to the clipboard, then make it transparent"));
    QAction* copy = addDocumentItem(edit, tr("Copy"), nullptr, [this](Canvas&) { clipboardCommands->copy(); });
    copy->setShortcuts(QKeySequence::Copy);
    copy->setStatusTip(tr("Copy the selection of the active layer, or the whole layer, to the clipboard"));
    QAction* copyMerged = addDocumentItem(edit, tr("Copy Merged"), "Ctrl+Shift+C",
                                          [this](Canvas&) { clipboardCommands->copyMerged(); });
    copyMerged->setStatusTip(tr("Copy the selection of the picture as it shows, all layers merged"));
    pasteAction = addMenuItem(edit, tr("Paste"), nullptr, &MainWindow::editPaste);
    pasteAction->setShortcuts(QKeySequence::Paste);
    pasteAction->setStatusTip(
        tr("Lay the clipboard's image over the picture; drag it with the Move tool, Enter fixes it, Escape drops it"));
    pasteIntoNewLayerAction = addMenuItem(edit, tr("Paste into New Layer"), "Ctrl+Alt+V", [this]() {
        if (!currentCanvas || !pasteIntoNewLayerAction->isEnabled())
            return;
        layerCommands.addLayer();
        clipboardCommands->paste();
    });
    pasteIntoNewLayerAction->setStatusTip(tr("Lay the clipboard's image over a new layer"));
    documentActions << pasteIntoNewLayerAction;
    pasteAsNewImageAction =
        addMenuItem(edit, tr("Paste as New Image"), "Ctrl+Shift+V", &MainWindow::editPasteAsNewImage);
    pasteAsNewImageAction->setStatusTip(tr("Open the clipboard's image as a new picture"));
    documentActions << pasteAction;
    edit->addSeparator();
    addDocumentItem(edit, tr("Select All"), "Ctrl+A", [](Canvas& canvas) { canvas.document()->selectAll(); });
    addDocumentItem(edit, tr("Clear Selection"), "Ctrl+D",
                    [](Canvas& canvas) { canvas.document()->clearSelection(); });
    addDocumentItem(edit, tr("Invert Selection"), "Ctrl+Shift+I",
                    [](Canvas& canvas) { canvas.document()->invertSelection(); });

    QMenu* image = bar->addMenu(tr("&Image"));
    const auto addImageItem = [this, image](const QString& text, const char* shortcut,
                                            const std::function<void()>& command, const QString& tip) {
        QAction* action = addMenuItem(image, text, shortcut, command);
        action->setStatusTip(tip);
        documentActions << action;
        return action;
    };
    const auto addReorientItem = [this, addImageItem](const QString& text, Reorientation how, const QString& tip) {
        addImageItem(text, nullptr, [this, how]() { imageCommands.reorient(how); }, tip);
    };
    cropAction = addImageItem(tr("Crop to Selection"), "Ctrl+Shift+X", [this]() { imageCommands.cropToSelection(); },
                              tr("Cut the picture down to the selection's bounding rectangle"));
    addImageItem(tr("Resize Image..."), nullptr, [this]() { imageCommands.resizeImage(); },
                 tr("Scale the picture to a new size"));
    addImageItem(tr("Canvas Size..."), nullptr, [this]() { imageCommands.resizeCanvas(); },
                 tr("Add or cut away room around the picture"));
    image->addSeparator();
    addReorientItem(tr("Rotate 90\u00b0 Clockwise"), Reorientation::RotateClockwise,
                    tr("Turn the picture a quarter to the right"));
    addReorientItem(tr("Rotate 90\u00b0 Counter-clockwise"), Reorientation::RotateCounterClockwise,
                    tr("Turn the picture a quarter to the left"));
    addReorientItem(tr("Rotate 180\u00b0"), Reorientation::Rotate180, tr("Turn the picture upside down"));
    image->addSeparator();
    addReorientItem(tr("Flip Horizontal"), Reorientation::FlipHorizontal, tr("Mirror the picture left to right"));
    addReorientItem(tr("Flip Vertical"), Reorientation::FlipVertical, tr("Mirror the picture top to bottom"));

    initLayerMenu(bar);
    QMenu* adjustments = bar->addMenu(tr("&Adjustments"));

    // The canvas answers the same keys itself (with any further modifiers);
    // these entries make them visible and reachable from the menu.
    QMenu* view = bar->addMenu(tr("&View"));
    QAction* zoomIn = addDocumentItem(view, tr("Zoom In"), "Ctrl+=", &Canvas::zoomIn);
    zoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    addDocumentItem(view, tr("Zoom Out"), "Ctrl+-", &Canvas::zoomOut);
    addDocumentItem(view, tr("Actual Size"), "Ctrl+0", &Canvas::resetView);
    addDocumentItem(view, tr("Fit in Window"), "Ctrl+9", &Canvas::fitToWindow);

    QMenu* filterMenu = bar->addMenu(tr("Filte&rs"));
    documentActions << addMenuItem(filterMenu, tr("Last"), "Ctrl+F", &MainWindow::filterPrevious);
    filterMenu->addSeparator();
    // Each entry shows its filter's own name, in the menu its description
    // names; the effects follow the other filters under a separator.
    bool effectsBegun = false;
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        Filter* filter = entry.create(this);
        menuFilters << filter;
        const Filter::Menu place = filter->description().menu;
        if (place == Filter::Menu::Effects && !effectsBegun) {
            filterMenu->addSeparator();
            effectsBegun = true;
        }
        documentActions << addMenuItem(place == Filter::Menu::Adjustments ? adjustments : filterMenu,
                                       filter->name(), entry.shortcut, [this, filter]() { runFilter(filter); });
    }

    QMenu* help = bar->addMenu(tr("&Help"));
    addMenuItem(help, tr("About"), nullptr, [this]() { QMessageBox::about(this, tr("About"), tr("What morl?")); });

    setMenuBar(bar);
}

void MainWindow::initLayerMenu(QMenuBar* bar)
{
    QMenu* layers = bar->addMenu(tr("&Layers"));
    const auto addLayerItem = [this, layers](const QString& text, const char* shortcut,
                                             void (LayerCommands::*command)(), const QString& tip) {
        QAction* action = addMenuItem(layers, text, shortcut, [this, command]() { (layerCommands.*command)(); });
        action->setStatusTip(tip);
        documentActions << action;
        return action;
    };
    QAction* add = addLayerItem(tr("Add New Layer"), "Ctrl+Shift+N", &LayerCommands::addLayer,
                                tr("Add a transparent layer above the active one"));
    addLayerItem(tr("Duplicate Layer"), "Ctrl+Shift+D", &LayerCommands::duplicateLayer,
                 tr("Add a copy of the active layer above it"));
    deleteLayerAction = addLayerItem(tr("Delete Layer"), "Ctrl+Shift+Del", &LayerCommands::deleteLayer,
                                     tr("Remove the active layer"));
    mergeLayerDownAction = addLayerItem(tr("Merge Layer Down"), "Ctrl+M", &LayerCommands::mergeLayerDown,
                                        tr("Merge the active layer into the one below it"));
    flattenAction = addLayerItem(tr("Flatten"), "Ctrl+Shift+F", &LayerCommands::flatten,
                                 tr("Merge every layer into one, as the picture shows"));
    layers->addSeparator();
    addLayerItem(tr("Import from File..."), nullptr, &LayerCommands::importFromFile,
                 tr("Add a picture file as a new layer on top"));
    layers->addSeparator();
    moveLayerUpAction = addLayerItem(tr("Move Layer Up"), nullptr, &LayerCommands::moveLayerUp,
                                     tr("Move the active layer one place up the stack"));
    moveLayerDownAction = addLayerItem(tr("Move Layer Down"), nullptr, &LayerCommands::moveLayerDown,
                                       tr("Move the active layer one place down the stack"));
    layers->addSeparator();
    addLayerItem(tr("Layer Properties..."), "F4", &LayerCommands::layerProperties,
                 tr("Name, visibility, opacity and blend mode of the active layer"));
    // The dock's buttons show the short forms.
    add->setIconText(tr("Add"));
    deleteLayerAction->setIconText(tr("Delete"));
    moveLayerUpAction->setIconText(tr("Up"));
    moveLayerDownAction->setIconText(tr("Down"));
    layersWidget = new LayersWidget(add, deleteLayerAction, moveLayerUpAction, moveLayerDownAction);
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

QAction* MainWindow::addMenuItem(QMenu* menu, const QString& text, const char* shortcut,
                                 void (MainWindow::*slot)())
{
    return addMenuItem(menu, text, shortcut, [this, slot]() { (this->*slot)(); });
}

QAction* MainWindow::addDocumentItem(QMenu* menu, const QString& text, const char* shortcut,
                                     const std::function<void(Canvas&)>& command)
{
    QAction* action = addMenuItem(menu, text, shortcut, [this, command]() {
        if (currentCanvas)
            command(*currentCanvas);
    });
    documentActions << action;
    return action;
}

QAction* MainWindow::addMenuItem(QMenu* menu, const QString& text, const char* shortcut,
                                 const std::function<void()>& command)
{
    QAction* action = menu->addAction(text);
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(action, &QAction::triggered, this, [this, command]() {
        fixFloatingPiece();
        command();
    });
    return action;
}

void MainWindow::runFilter(Filter* filter)
{
    if (currentCanvas)
        filterRunner->run(filter, currentCanvas);
}

Filter* MainWindow::filterNamed(const char* name) const
{
    for (Filter* filter : menuFilters)
        if (qstrcmp(filter->description().name, name) == 0)
            return filter;
    return nullptr;
}

Filter* MainWindow::previousFilter() const
{
    return filterRunner->lastFilter();
}
