#include "mainwindow.h"

#include "autosaver.h"
#include "canvas.h"
#include "clipboardcommands.h"
#include "clipboardimage.h"
#include "colorwidget.h"
#include "filecommands.h"
#include "filter.h"
#include "filterregistry.h"
#include "filterrunner.h"
#include "recentfileskeeper.h"
#include "recentfilesmenu.h"
#include "statusfields.h"
#include "toolregistry.h"
#include "toolsettingfield.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , currentCanvas(nullptr)
    , toolGroup(nullptr)
    , colorWidget(nullptr)
    , toolSettingField(new ToolSettingField)
    , statusFields(new StatusFields)
    , filterRunner(new FilterRunner(this, this))
    , cropAction(nullptr)
    , pasteAction(nullptr)
    , pasteAsNewImageAction(nullptr)
    , autoSave(new AutoSaver(this))
    , clipboardCommands(new ClipboardCommands(this))
    , windowSettings(this)
    , imageCommands(this)
{
    setCentralWidget(new QWidget);
    setStatusBar(new QStatusBar);
    statusBar()->addPermanentWidget(toolSettingField);
    statusBar()->addPermanentWidget(statusFields);
    setAcceptDrops(true);
    resize(800, 500);
    initToolBar();
    initMenu();
    initColorDock();
    connect(autoSave, &AutoSaver::failed, this, [this](const QString& text) { statusBar()->showMessage(text); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::updateClipboardActions);
    connect(clipboardCommands, &ClipboardCommands::pieceFloated, this, &MainWindow::chooseMoveTool);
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
    qDeleteAll(tools);
}

void MainWindow::setCanvas(Canvas* newCanvas)
{
    // The old document is discarded now rather than on the next event-loop
    // pass, so the tools it leaves are released before a new canvas takes them.
    QWidget* old = takeCentralWidget();
    if (currentCanvas) {
        currentCanvas->disconnect(this);
        currentCanvas->document()->disconnect(this);
    }
    currentCanvas = newCanvas;
    if (!currentCanvas) {
        setCentralWidget(new QWidget);
        toolGroup->setEnabled(false);
        setWindowModified(false);
    } else {
        currentCanvas->resize(old->size());
        currentCanvas->init();
        setWindowModified(currentCanvas->document()->isChanged());
        connect(currentCanvas->document(), &Document::changedFlagChanged, this, &QWidget::setWindowModified);
        connect(currentCanvas->document(), &Document::selectionChanged, this, &MainWindow::updateSelectionActions);
        connect(currentCanvas->document(), &Document::fileNameChanged, this, &MainWindow::showTitle);
        setCentralWidget(currentCanvas);
        QTimer::singleShot(0, this, &MainWindow::newCanvasDone);
        toolGroup->setEnabled(true);
    }
    showTitle();
    statusFields->setCanvas(currentCanvas);
    autoSave->setDocument(currentCanvas ? currentCanvas->document() : nullptr);
    delete old;
    // The document starts with the tool the tool bar shows, taken over from
    // the old document now that that one has let go of it.
    QAction* checked = toolGroup->checkedAction();
    if (currentCanvas && checked)
        toolClicked(checked);
    updateDocumentActions();
    updateSelectionActions();
    updateClipboardActions();
}

void MainWindow::updateDocumentActions()
{
    for (QAction* action : std::as_const(documentActions))
        action->setEnabled(currentCanvas != nullptr);
}

void MainWindow::updateSelectionActions()
{
    cropAction->setEnabled(currentCanvas && !currentCanvas->document()->isMaskEmpty());
}

void MainWindow::updateClipboardActions()
{
    const bool available = ClipboardImage::holdsImage(QApplication::clipboard()->mimeData());
    pasteAction->setEnabled(currentCanvas && available);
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
    return colorWidget->color();
}

void MainWindow::setDrawColor(const QColor& c)
{
    colorWidget->setColor(c);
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

void MainWindow::toolClicked(QAction* action)
{
    Tool* tool = tools.value(action->data().toString());
    toolSettingField->showTool(tool);
    if (tool != tools.value(QStringLiteral("move")))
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

void MainWindow::editUndo()
{
    if (currentCanvas)
        currentCanvas->document()->undo();
}

void MainWindow::editRedo()
{
    if (currentCanvas)
        currentCanvas->document()->redo();
}

void MainWindow::editSelectAll()
{
    if (!currentCanvas)
        return;
    currentCanvas->document()->selectAll();
}

void MainWindow::editClearSelection()
{
    if (currentCanvas)
        currentCanvas->document()->clearSelection();
}

void MainWindow::editInvertSelection()
{
    if (currentCanvas)
        currentCanvas->document()->invertSelection();
}

void MainWindow::fixFloatingPiece()
{
    if (currentCanvas && !currentCanvas->document()->fixFloatingPiece())
        showLowMemory();
}

void MainWindow::editCopy()
{
    clipboardCommands->copy();
}

void MainWindow::editCut()
{
    clipboardCommands->cut();
}

void MainWindow::editPaste()
{
    clipboardCommands->paste();
}

void MainWindow::editPasteAsNewImage()
{
    clipboardCommands->pasteAsNewImage();
}

void MainWindow::chooseMoveTool()
{
    const QList<QAction*> toolActions = toolGroup->actions();
    const auto move = std::find_if(toolActions.begin(), toolActions.end(), [](QAction* action) {
        return action->data().toString() == QLatin1String("move");
    });
    if (move != toolActions.end()) {
        (*move)->setChecked(true);
        toolClicked(*move);
    }
}

QStringList MainWindow::recentFiles() const
{
    return recentFilesKeeper->paths();
}

void MainWindow::viewZoomIn()
{
    if (currentCanvas)
        currentCanvas->zoomIn();
}

void MainWindow::viewZoomOut()
{
    if (currentCanvas)
        currentCanvas->zoomOut();
}

void MainWindow::viewActualSize()
{
    if (currentCanvas)
        currentCanvas->resetView();
}

void MainWindow::viewFitInWindow()
{
    if (currentCanvas)
        currentCanvas->fitToWindow();
}

bool MainWindow::openFile(const QString& path)
{
    return fileCommands->openFile(path);
}

void MainWindow::helpAbout()
{
    QMessageBox::about(this, tr("About"), tr("What morl?"));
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

void MainWindow::initToolBar()
{
    QToolBar* toolBar = new QToolBar;
    toolBar->setObjectName(QStringLiteral("tools"));
    toolGroup = new QActionGroup(toolBar);
    for (const ToolEntry& entry : tool_registry()) {
        const QString id = QString::fromLatin1(entry.id);
        Tool* tool = entry.make();
        tool->setHost(this);
        tools.insert(id, tool);

        const QString name = QCoreApplication::translate("Tool", entry.name);
        const QString key = QString::fromLatin1(entry.key);
        QAction* action = new QAction(toolGroup);
        action->setText(name);
        action->setData(id);
        action->setCheckable(true);
        action->setShortcut(QKeySequence(key));
        action->setIcon(QIcon(QString::fromLatin1(entry.icon)));
        action->setToolTip(tr("%1 (%2)").arg(name, key.toUpper()));
        toolBar->addAction(action);
        // The brush is ready from the first document on.
        if (id == QLatin1String("brush")) {
            action->setChecked(true);
            toolSettingField->showTool(tool);
        }
    }
    toolGroup->setEnabled(false);
    addToolBar(Qt::LeftToolBarArea, toolBar);
    connect(toolBar, &QToolBar::actionTriggered, this, &MainWindow::toolClicked);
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
    documentActions << addMenuItem(file, tr("Save..."), "Ctrl+S", [this]() { fileCommands->save(); });
    documentActions << addMenuItem(file, tr("Close"), "Ctrl+W", [this]() { fileCommands->close(); });
    file->addSeparator();
    // The application closes its windows first; closeEvent() asks about
    // unsaved changes and may call the quit off.
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &QApplication::quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    // Undo drops a floating piece instead of fixing it (Canvas::undo()).
    QAction* undo = edit->addAction(tr("Undo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    connect(undo, &QAction::triggered, this, &MainWindow::editUndo);
    documentActions << undo;
    QAction* redo = addMenuItem(edit, tr("Redo"), "Ctrl+R", &MainWindow::editRedo);
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QKeySequence(QStringLiteral("Ctrl+Y"))});
    documentActions << redo;
    edit->addSeparator();
    QAction* cut = addMenuItem(edit, tr("Cut"), nullptr, &MainWindow::editCut);
    cut->setShortcuts(QKeySequence::Cut);
    cut->setStatusTip(tr("Copy the selection to the clipboard, then make it transparent"));
    QAction* copy = addMenuItem(edit, tr("Copy"), nullptr, &MainWindow::editCopy);
    copy->setShortcuts(QKeySequence::Copy);
    copy->setStatusTip(tr("Copy the selection, or the whole picture, to the clipboard"));
    pasteAction = addMenuItem(edit, tr("Paste"), nullptr, &MainWindow::editPaste);
    pasteAction->setShortcuts(QKeySequence::Paste);
    pasteAction->setStatusTip(
        tr("Lay the clipboard's image over the picture; drag it with the Move tool, Enter fixes it, Escape drops it"));
    pasteAsNewImageAction =
        addMenuItem(edit, tr("Paste as New Image"), "Ctrl+Shift+V", &MainWindow::editPasteAsNewImage);
    pasteAsNewImageAction->setStatusTip(tr("Open the clipboard's image as a new picture"));
    documentActions << cut << copy << pasteAction;
    edit->addSeparator();
    documentActions << addMenuItem(edit, tr("Select All"), "Ctrl+A", &MainWindow::editSelectAll);
    documentActions << addMenuItem(edit, tr("Clear Selection"), "Ctrl+D", &MainWindow::editClearSelection);
    documentActions << addMenuItem(edit, tr("Invert Selection"), "Ctrl+Shift+I", &MainWindow::editInvertSelection);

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

    // The canvas answers the same keys itself (with any further modifiers);
    // these entries make them visible and reachable from the menu.
    QMenu* view = bar->addMenu(tr("&View"));
    QAction* zoomIn = addMenuItem(view, tr("Zoom In"), "Ctrl+=", &MainWindow::viewZoomIn);
    zoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    documentActions << zoomIn;
    documentActions << addMenuItem(view, tr("Zoom Out"), "Ctrl+-", &MainWindow::viewZoomOut);
    documentActions << addMenuItem(view, tr("Actual Size"), "Ctrl+0", &MainWindow::viewActualSize);
    documentActions << addMenuItem(view, tr("Fit in Window"), "Ctrl+9", &MainWindow::viewFitInWindow);

    QMenu* filterMenu = bar->addMenu(tr("Filte&rs"));
    documentActions << addMenuItem(filterMenu, tr("Last"), "Ctrl+F", &MainWindow::filterPrevious);
    filterMenu->addSeparator();
    // Each entry shows its filter's own name.
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        Filter* filter = entry.create(this);
        menuFilters << filter;
        documentActions << addMenuItem(filterMenu, filter->name(), entry.shortcut,
                                       [this, filter]() { runFilter(filter); });
    }

    QMenu* help = bar->addMenu(tr("&Help"));
    addMenuItem(help, tr("About"), nullptr, &MainWindow::helpAbout);

    setMenuBar(bar);
}

void MainWindow::initColorDock()
{
    QDockWidget* dock = new QDockWidget;
    dock->setObjectName(QStringLiteral("colour"));
    colorWidget = new ColorWidget;
    dock->setWidget(colorWidget);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

QAction* MainWindow::addMenuItem(QMenu* menu, const QString& text, const char* shortcut,
                                 void (MainWindow::*slot)())
{
    return addMenuItem(menu, text, shortcut, [this, slot]() { (this->*slot)(); });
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
