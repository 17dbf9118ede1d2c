#include "mainwindow.h"

#include "autosaver.h"
#include "brushtool.h"
#include "canvas.h"
#include "clipboardcommands.h"
#include "clipboardimage.h"
#include "colorwidget.h"
#include "eyedroppertool.h"
#include "filter.h"
#include "filterregistry.h"
#include "filterrunner.h"
#include "imageformats.h"
#include "lassotool.h"
#include "loadimage.h"
#include "magicwandtool.h"
#include "marqueetool.h"
#include "movetool.h"
#include "recentfileskeeper.h"
#include "recentfilesmenu.h"
#include "parameterdialog.h"
#include "saveimage.h"
#include "statusfields.h"
#include "texttool.h"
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
    if (currentCanvas)
        currentCanvas->disconnect(this);
    currentCanvas = newCanvas;
    if (!currentCanvas) {
        setCentralWidget(new QWidget);
        toolGroup->setEnabled(false);
        setFilename(QString());
        setWindowModified(false);
    } else {
        currentCanvas->resize(old->size());
        currentCanvas->init();
        setWindowModified(currentCanvas->isChanged());
        connect(currentCanvas, &Canvas::changedFlagChanged, this, &QWidget::setWindowModified);
        connect(currentCanvas, &Canvas::selectionChanged, this, &MainWindow::updateSelectionActions);
        setCentralWidget(currentCanvas);
        QTimer::singleShot(0, this, &MainWindow::newCanvasDone);
        toolGroup->setEnabled(true);
    }
    statusFields->setCanvas(currentCanvas);
    autoSave->setDocument(currentCanvas);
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
    cropAction->setEnabled(currentCanvas && !currentCanvas->isMaskEmpty());
}

void MainWindow::updateClipboardActions()
{
    const bool available = ClipboardImage::holdsImage(QApplication::clipboard()->mimeData());
    pasteAction->setEnabled(currentCanvas && available);
    pasteAsNewImageAction->setEnabled(available);
}

void MainWindow::setFilename(const QString& f)
{
    filename = f;
    autoSave->setFileName(f);
    // "[*]" shows as "*" while the document has unsaved changes; a "[*]" in
    // the name itself is doubled, which the title shows as one literal "[*]".
    QString name = documentName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(f.isNull() ? QString() : name + QStringLiteral("[*]"));
}

QFileDialog::Options MainWindow::fileDialogOptions()
{
    // Only to pick a name: a stray drag in the dialog's own file list would
    // otherwise move a folder, and its menu could rename or delete files.
    return QFileDialog::ReadOnly;
}

QString MainWindow::documentName() const
{
    return filename.isEmpty() ? tr("Untitled") : QFileInfo(filename).fileName();
}

bool MainWindow::save()
{
    if (!currentCanvas)
        return false;
    const QStringList filters = ImageFormats::saveFilters();
    // A saved document offers its own folder and name; a new one the last
    // folder saved to and its "Untitled", to which the chosen type adds the suffix.
    const QString start = filename.isEmpty()
        ? QDir(windowSettings.saveFolder()).filePath(documentName())
        : filename;
    QString filter = ImageFormats::saveFilterFor(start);
    const QString typed = QFileDialog::getSaveFileName(this, tr("Save Image"), start,
                                                       filters.join(QStringLiteral(";;")), &filter,
                                                       fileDialogOptions());
    if (typed.isEmpty())
        return false;
    // The dialog asked about replacing the name as typed, not the one with the
    // suffix added.
    const QString path = ImageFormats::withFilterSuffix(typed, filter);
    if (path != typed && QFileInfo::exists(path)
        && QMessageBox::question(this, tr("Save Image"),
                                 tr("\"%1\" already exists. Do you want to replace it?")
                                     .arg(QDir::toNativeSeparators(path)),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    int quality = -1;
    const QString qualityFormat = ImageFormats::qualityFormat(path);
    if (!qualityFormat.isEmpty() && !askQuality(qualityFormat, &quality))
        return false;
    QString reason;
    if (!save_image(currentCanvas->image(), path, &reason, quality)) {
        QMessageBox::warning(this, tr("Save Image"),
                             tr("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    setFilename(path);
    currentCanvas->setChanged(false);
    windowSettings.setSavedFile(path);
    recentFilesKeeper->add(path);
    return true;
}

bool MainWindow::askQuality(const QString& format, int* quality)
{
    const int start = windowSettings.quality(format);
    ParameterDialog dialog(tr("%1 Quality").arg(format),
                           {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Quality"), 0, 100, start)}, {start},
                           this);
    if (!dialog.exec())
        return false;
    *quality = dialog.settings().integer(0);
    windowSettings.setQuality(format, *quality);
    return true;
}

bool MainWindow::maybeSave()
{
    fixFloatingPiece();
    if (!currentCanvas || !currentCanvas->isChanged())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Unsaved Changes"), tr("Save changes to %1?").arg(documentName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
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

void MainWindow::mousePressEvent(QMouseEvent*) {}

void MainWindow::mouseReleaseEvent(QMouseEvent*) {}

void MainWindow::mouseMoveEvent(QMouseEvent*) {}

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
        currentCanvas->undo();
}

void MainWindow::editRedo()
{
    if (currentCanvas)
        currentCanvas->redo();
}

void MainWindow::editSelectAll()
{
    if (!currentCanvas)
        return;
    currentCanvas->mask().fill(Qt::color1);
    currentCanvas->updateMaskStuff();
}

void MainWindow::editClearSelection()
{
    if (currentCanvas)
        currentCanvas->clearMask();
}

void MainWindow::editInvertSelection()
{
    if (currentCanvas)
        currentCanvas->invertMask();
}

void MainWindow::fixFloatingPiece()
{
    if (currentCanvas && !currentCanvas->fixFloatingPiece())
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

void MainWindow::fileNew()
{
    if (!maybeSave())
        return;
    setCanvas(new Canvas);
    setFilename(QString(""));
}

void MainWindow::fileClose()
{
    if (currentCanvas && maybeSave())
        setCanvas(nullptr);
}

void MainWindow::fileSave()
{
    save();
}

void MainWindow::fileOpen()
{
    if (!maybeSave())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Image"),
                                                      windowSettings.openFolder(),
                                                      ImageFormats::openFilters().join(QStringLiteral(";;")),
                                                      nullptr, fileDialogOptions());
    if (path.isEmpty())
        return;
    windowSettings.setOpenedFile(path);
    openFile(path);
}

void MainWindow::fileOpenRecent(const QString& path)
{
    if (maybeSave())
        openFile(path);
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
    QImage image;
    QString reason;
    if (!load_image(path, &image, &reason)) {
        QMessageBox::warning(this, tr("Open Image"),
                             tr("Cannot open \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    setFilename(path);
    setCanvas(new Canvas(image));
    recentFilesKeeper->add(path);
    return true;
}

void MainWindow::fileQuit()
{
    // The application closes its windows first; closeEvent() asks about
    // unsaved changes and may call the quit off.
    QApplication::quit();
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
    QActionGroup* group = new QActionGroup(toolBar);
    addTool(toolBar, group, QStringLiteral("move"), tr("Move"), QIcon(QStringLiteral(":/data/icon_move.png")),
            QStringLiteral("v"), new MoveTool);
    addTool(toolBar, group, QStringLiteral("brush"), tr("Brush"), QIcon(QStringLiteral(":/data/icon_brush.png")),
            QStringLiteral("b"), new BrushTool);
    addTool(toolBar, group, QStringLiteral("text"), tr("Text"), QIcon(QStringLiteral(":/data/icon_text.png")),
            QStringLiteral("t"), new TextTool);
    addTool(toolBar, group, QStringLiteral("eyedropper"), tr("Eyedropper"),
            QIcon(QStringLiteral(":/data/icon_eye.png")), QStringLiteral("i"), new EyeDropperTool);
    addTool(toolBar, group, QStringLiteral("marquee"), tr("Marquee"),
            QIcon(QStringLiteral(":/data/icon_marquee.png")), QStringLiteral("m"), new MarqueeTool);
    addTool(toolBar, group, QStringLiteral("lasso"), tr("Lasso"), QIcon(QStringLiteral(":/data/icon_lasso.png")),
            QStringLiteral("l"), new LassoTool);
    addTool(toolBar, group, QStringLiteral("wand"), tr("Magic Wand"), QIcon(QStringLiteral(":/data/icon_wand.png")),
            QStringLiteral("w"), new MagicWandTool);
    group->setEnabled(false);
    toolGroup = group;
    // The brush is ready from the first document on.
    QAction* brush = group->actions().at(1);
    brush->setChecked(true);
    toolSettingField->showTool(tools.value(brush->data().toString()));
    addToolBar(Qt::LeftToolBarArea, toolBar);
    connect(toolBar, &QToolBar::actionTriggered, this, &MainWindow::toolClicked);
}

void MainWindow::addTool(QToolBar* toolBar, QActionGroup* group, const QString& id, const QString& name,
                         const QIcon& icon, const QString& shortcut, Tool* tool)
{
    tools.insert(id, tool);
    tool->setHost(this);

    QAction* action = new QAction(group);
    action->setText(name);
    action->setData(id);
    action->setCheckable(true);
    action->setShortcut(QKeySequence(shortcut));
    action->setIcon(icon);
    action->setToolTip(tr("%1 (%2)").arg(name, shortcut.toUpper()));
    toolBar->addAction(action);
}

void MainWindow::initMenu()
{
    QMenuBar* bar = new QMenuBar;

    QMenu* file = bar->addMenu(tr("&File"));
    addMenuItem(file, tr("New..."), "Ctrl+N", &MainWindow::fileNew);
    addMenuItem(file, tr("Open..."), "Ctrl+O", &MainWindow::fileOpen);
    auto* recentMenu = new RecentFilesMenu(file);
    file->addMenu(recentMenu);
    recentFilesKeeper = new RecentFilesKeeper(recentMenu, this);
    connect(recentFilesKeeper, &RecentFilesKeeper::openChosen, this, &MainWindow::fileOpenRecent);
    documentActions << addMenuItem(file, tr("Save..."), "Ctrl+S", &MainWindow::fileSave);
    documentActions << addMenuItem(file, tr("Close"), "Ctrl+W", &MainWindow::fileClose);
    file->addSeparator();
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &MainWindow::fileQuit);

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
