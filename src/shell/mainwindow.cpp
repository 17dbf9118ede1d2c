#include "mainwindow.h"

#include "autosaver.h"
#include "brushtool.h"
#include "bumpfilter.h"
#include "canvas.h"
#include "colorwidget.h"
#include "eyedroppertool.h"
#include "imageformats.h"
#include "invertfilter.h"
#include "lassotool.h"
#include "loadimage.h"
#include "log.h"
#include "magicwandtool.h"
#include "marqueetool.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "movetool.h"
#include "recentfilesmenu.h"
#include "saveimage.h"
#include "settings.h"
#include "sliderdialog.h"
#include "statusfields.h"
#include "texttool.h"
#include "toolsettingfield.h"

#include <QActionGroup>
#include <QApplication>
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
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

// Keys of the remembered state.
const QString geometryKey = QStringLiteral("window/geometry");
const QString stateKey = QStringLiteral("window/state");
const QString colorKey = QStringLiteral("drawing/color");
const QString openFolderKey = QStringLiteral("folders/open");
const QString saveFolderKey = QStringLiteral("folders/save");
const QString brushSizeKey = QStringLiteral("brush/size");
const QString brushOpacityKey = QStringLiteral("brush/opacity");
const QString textFontKey = QStringLiteral("text/font");
const QString textOpacityKey = QStringLiteral("text/opacity");
const QString wandToleranceKey = QStringLiteral("wand/tolerance");
const QString recentKey = QStringLiteral("recent/files");

QString quality_key(const QString& format)
{
    return QStringLiteral("quality/") + format.toLower();
}

const int defaultQuality = 90;

// The folder a dialog starts in: the remembered one while it exists, else
// the pictures folder.
QString start_folder(const QString& remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

} // namespace

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , canvas(nullptr)
    , toolGroup(nullptr)
    , colorWidget(nullptr)
    , toolSettingField(new ToolSettingField)
    , statusFields(new StatusFields)
    , invert(nullptr)
    , morlelate(nullptr)
    , morlify(nullptr)
    , bump(nullptr)
    , morlonimate(nullptr)
    , lastFilter(nullptr)
    , autoSave(new AutoSaver(this))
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
    readSettings();
    updateDocumentActions();
}

MainWindow::~MainWindow()
{
    // The canvas goes first, while the window is whole: a tool it deactivates
    // on the way out may still call setStatus().
    delete canvas;
    canvas = nullptr;
    qDeleteAll(tools);
}

void MainWindow::setCanvas(Canvas* newCanvas)
{
    // The old document is discarded now rather than on the next event-loop
    // pass, so the tools it leaves are released before a new canvas takes them.
    QWidget* old = takeCentralWidget();
    if (canvas)
        canvas->disconnect(this);
    canvas = newCanvas;
    if (!canvas) {
        setCentralWidget(new QWidget);
        toolGroup->setEnabled(false);
        setFilename(QString());
        setWindowModified(false);
    } else {
        canvas->resize(old->size());
        canvas->init();
        setWindowModified(canvas->isChanged());
        connect(canvas, &Canvas::changedFlagChanged, this, &QWidget::setWindowModified);
        setCentralWidget(canvas);
        QTimer::singleShot(0, this, &MainWindow::newCanvasDone);
        toolGroup->setEnabled(true);
    }
    statusFields->setCanvas(canvas);
    autoSave->setDocument(canvas);
    delete old;
    // The document starts with the tool the tool bar shows, taken over from
    // the old document now that that one has let go of it.
    QAction* checked = toolGroup->checkedAction();
    if (canvas && checked)
        toolClicked(checked);
    updateDocumentActions();
}

void MainWindow::updateDocumentActions()
{
    for (QAction* action : std::as_const(documentActions))
        action->setEnabled(canvas != nullptr);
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
    if (!canvas)
        return false;
    const QStringList filters = ImageFormats::saveFilters();
    // A saved document offers its own folder and name; a new one the last
    // folder saved to and its "Untitled", to which the chosen type adds the suffix.
    const QString start = filename.isEmpty()
        ? QDir(start_folder(Settings().string(saveFolderKey))).filePath(documentName())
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
    if (!save_image(canvas->image(), path, &reason, quality)) {
        log("save error\n");
        QMessageBox::warning(this, tr("Save Image"),
                             tr("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    setFilename(path);
    canvas->setChanged(false);
    Settings().setString(saveFolderKey, QFileInfo(path).absolutePath());
    rememberRecent(path);
    return true;
}

bool MainWindow::askQuality(const QString& format, int* quality)
{
    Settings settings;
    SliderDialog dialog(tr("%1 Quality").arg(format), tr("Quality"),
                        settings.integer(quality_key(format), defaultQuality, 0, 100), 0, 100, this, {});
    if (!dialog.exec())
        return false;
    *quality = dialog.value();
    settings.setInteger(quality_key(format), *quality);
    return true;
}

bool MainWindow::maybeSave()
{
    if (!canvas || !canvas->isChanged())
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
    if (canvas)
        canvas->keyPressEvent(e);
}

void MainWindow::keyReleaseEvent(QKeyEvent* e)
{
    if (canvas)
        canvas->keyReleaseEvent(e);
}

void MainWindow::mousePressEvent(QMouseEvent*) {}

void MainWindow::mouseReleaseEvent(QMouseEvent*) {}

void MainWindow::mouseMoveEvent(QMouseEvent*) {}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (maybeSave()) {
        writeSettings();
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
    if (tool && canvas) {
        canvas->popTool();
        canvas->pushTool(tool);
    }
}

void MainWindow::invertFilter()
{
    runFilter(invert);
}

void MainWindow::morlelateFilter()
{
    runFilter(morlelate);
}

void MainWindow::morlifyFilter()
{
    runFilter(morlify);
}

void MainWindow::morlonimateFilter()
{
    runFilter(morlonimate);
}

void MainWindow::bumpFilter()
{
    runFilter(bump);
}

void MainWindow::editUndo()
{
    if (canvas)
        canvas->undo();
}

void MainWindow::editRedo()
{
    if (canvas)
        canvas->redo();
}

void MainWindow::editSelectAll()
{
    if (!canvas)
        return;
    canvas->mask().fill(Qt::color1);
    canvas->updateMaskStuff();
}

void MainWindow::editClearSelection()
{
    if (canvas)
        canvas->clearMask();
}

void MainWindow::editInvertSelection()
{
    if (canvas)
        canvas->invertMask();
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
    if (canvas && maybeSave())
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
                                                      start_folder(Settings().string(openFolderKey)),
                                                      ImageFormats::openFilters().join(QStringLiteral(";;")),
                                                      nullptr, fileDialogOptions());
    if (path.isEmpty())
        return;
    Settings().setString(openFolderKey, QFileInfo(path).absolutePath());
    openFile(path);
}

void MainWindow::fileOpenRecent(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QMessageBox::warning(this, tr("Open Recent"),
                             tr("\"%1\" no longer exists. It is taken off the list.")
                                 .arg(QDir::toNativeSeparators(path)));
        recent.remove(path);
        storeRecent();
        return;
    }
    if (maybeSave())
        openFile(path);
}

void MainWindow::fileClearRecent()
{
    recent.clear();
    storeRecent();
}

void MainWindow::rememberRecent(const QString& path)
{
    recent.add(path);
    storeRecent();
}

void MainWindow::storeRecent()
{
    Settings().setStrings(recentKey, recent.paths());
    recentMenu->setFiles(recent.paths());
}

void MainWindow::viewZoomIn()
{
    if (canvas)
        canvas->zoomIn();
}

void MainWindow::viewZoomOut()
{
    if (canvas)
        canvas->zoomOut();
}

void MainWindow::viewActualSize()
{
    if (canvas)
        canvas->resetView();
}

void MainWindow::viewFitInWindow()
{
    if (canvas)
        canvas->fitToWindow();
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
    rememberRecent(path);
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
    if (canvas)
        canvas->resetView();
}

void MainWindow::filterPrevious()
{
    if (lastFilter && canvas)
        lastFilter->run(canvas, true);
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
    tool->setMainWindow(this);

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
    recentMenu = new RecentFilesMenu(file);
    file->addMenu(recentMenu);
    // Queued: the menu rebuilds its entries, and the chosen one must not be
    // deleted while it is still emitting.
    connect(recentMenu, &RecentFilesMenu::fileChosen, this, &MainWindow::fileOpenRecent, Qt::QueuedConnection);
    connect(recentMenu, &RecentFilesMenu::clearChosen, this, &MainWindow::fileClearRecent, Qt::QueuedConnection);
    documentActions << addMenuItem(file, tr("Save..."), "Ctrl+S", &MainWindow::fileSave);
    documentActions << addMenuItem(file, tr("Close"), "Ctrl+W", &MainWindow::fileClose);
    file->addSeparator();
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &MainWindow::fileQuit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    documentActions << addMenuItem(edit, tr("Undo"), "Ctrl+Z", &MainWindow::editUndo);
    QAction* redo = addMenuItem(edit, tr("Redo"), "Ctrl+R", &MainWindow::editRedo);
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QKeySequence(QStringLiteral("Ctrl+Y"))});
    documentActions << redo;
    edit->addSeparator();
    documentActions << addMenuItem(edit, tr("Select All"), "Ctrl+A", &MainWindow::editSelectAll);
    documentActions << addMenuItem(edit, tr("Clear Selection"), "Ctrl+D", &MainWindow::editClearSelection);
    documentActions << addMenuItem(edit, tr("Invert Selection"), "Ctrl+Shift+I", &MainWindow::editInvertSelection);

    // The canvas answers the same keys itself (with any further modifiers);
    // these entries make them visible and reachable from the menu.
    QMenu* view = bar->addMenu(tr("&View"));
    QAction* zoomIn = addMenuItem(view, tr("Zoom In"), "Ctrl+=", &MainWindow::viewZoomIn);
    zoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    documentActions << zoomIn;
    documentActions << addMenuItem(view, tr("Zoom Out"), "Ctrl+-", &MainWindow::viewZoomOut);
    documentActions << addMenuItem(view, tr("Actual Size"), "Ctrl+0", &MainWindow::viewActualSize);
    documentActions << addMenuItem(view, tr("Fit in Window"), "Ctrl+9", &MainWindow::viewFitInWindow);

    QMenu* filters = bar->addMenu(tr("Filte&rs"));
    documentActions << addMenuItem(filters, tr("Last"), "Ctrl+F", &MainWindow::filterPrevious);
    filters->addSeparator();
    // Each entry shows its filter's own name.
    invert = new InvertFilter(this);
    documentActions << addMenuItem(filters, invert->name(), "Ctrl+I", &MainWindow::invertFilter);
    morlelate = new MorlelateFilter(this);
    documentActions << addMenuItem(filters, morlelate->name(), nullptr, &MainWindow::morlelateFilter);
    morlify = new MorlifyFilter(this);
    documentActions << addMenuItem(filters, morlify->name(), nullptr, &MainWindow::morlifyFilter);
    bump = new BumpFilter(this);
    documentActions << addMenuItem(filters, bump->name(), nullptr, &MainWindow::bumpFilter);
    morlonimate = new MorlonimateFilter(this);
    documentActions << addMenuItem(filters, morlonimate->name(), nullptr, &MainWindow::morlonimateFilter);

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
    QAction* action = menu->addAction(text);
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void MainWindow::readSettings()
{
    const Settings settings;
    restoreGeometry(settings.bytes(geometryKey));
    restoreState(settings.bytes(stateKey));
    colorWidget->setColor(settings.color(colorKey, colorWidget->color()));
    auto* brush = static_cast<BrushTool*>(tools.value(QStringLiteral("brush")));
    brush->setSize(settings.integer(brushSizeKey, brush->size(), 1, 256));
    brush->setOpacity(settings.integer(brushOpacityKey, brush->opacity(), 0, 100));
    auto* text = static_cast<TextTool*>(tools.value(QStringLiteral("text")));
    text->setFont(settings.font(textFontKey, text->font()));
    text->setOpacity(settings.integer(textOpacityKey, text->opacity(), 0, 100));
    auto* wand = static_cast<MagicWandTool*>(tools.value(QStringLiteral("wand")));
    // From 765 on every pixel is within reach: nothing larger is of use.
    wand->setTolerance(settings.integer(wandToleranceKey, wand->tolerance(), 0, 765));
    recent = RecentFiles(settings.strings(recentKey));
    recentMenu->setFiles(recent.paths());
}

void MainWindow::writeSettings() const
{
    Settings settings;
    settings.setBytes(geometryKey, saveGeometry());
    settings.setBytes(stateKey, saveState());
    settings.setColor(colorKey, colorWidget->color());
    const auto* brush = static_cast<const BrushTool*>(tools.value(QStringLiteral("brush")));
    settings.setInteger(brushSizeKey, brush->size());
    settings.setInteger(brushOpacityKey, brush->opacity());
    const auto* text = static_cast<const TextTool*>(tools.value(QStringLiteral("text")));
    settings.setFont(textFontKey, text->font());
    settings.setInteger(textOpacityKey, text->opacity());
    settings.setInteger(wandToleranceKey,
                        static_cast<const MagicWandTool*>(tools.value(QStringLiteral("wand")))->tolerance());
}

void MainWindow::runFilter(Filter* filter)
{
    if (!canvas)
        return;
    filter->run(canvas, false);
    lastFilter = filter;
}
