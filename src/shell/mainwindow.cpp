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
#include "saveimage.h"
#include "statusfields.h"
#include "texttool.h"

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
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , canvas(nullptr)
    , toolGroup(nullptr)
    , colorWidget(nullptr)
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
    statusBar()->addPermanentWidget(statusFields);
    setAcceptDrops(true);
    initToolBar();
    initMenu();
    initColorDock();
    connect(autoSave, &AutoSaver::failed, this, &MainWindow::setStatus);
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
    QString filter = filters.value(0);
    const QString typed = QFileDialog::getSaveFileName(this, tr("Save Image"), QString(),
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
    QString reason;
    if (!save_image(canvas->image(), path, &reason)) {
        log("save error\n");
        QMessageBox::warning(this, tr("Save Image"),
                             tr("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        return false;
    }
    setFilename(path);
    canvas->setChanged(false);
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
    statusBar()->showMessage(text);
}

void MainWindow::showLowMemory()
{
    setStatus(Canvas::lowMemoryMessage());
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
    if (maybeSave())
        e->accept();
    else
        e->ignore();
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
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Image"), QString(), ImageFormats::openFilters().join(QStringLiteral(";;")),
        nullptr, fileDialogOptions());
    if (!path.isEmpty())
        openFile(path);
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

    QMenu* file = bar->addMenu(tr("File"));
    addMenuItem(file, tr("New..."), "Ctrl+N", &MainWindow::fileNew);
    addMenuItem(file, tr("Open..."), "Ctrl+O", &MainWindow::fileOpen);
    addMenuItem(file, tr("Save..."), "Ctrl+S", &MainWindow::fileSave);
    addMenuItem(file, tr("Close"), "Ctrl+W", &MainWindow::fileClose);
    file->addSeparator();
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &MainWindow::fileQuit);

    QMenu* edit = bar->addMenu(tr("Edit"));
    addMenuItem(edit, tr("Undo"), "Ctrl+Z", &MainWindow::editUndo);
    addMenuItem(edit, tr("Redo"), "Ctrl+R", &MainWindow::editRedo);
    edit->addSeparator();
    addMenuItem(edit, tr("Select All"), "Ctrl+A", &MainWindow::editSelectAll);
    addMenuItem(edit, tr("Clear Selection"), "Ctrl+D", &MainWindow::editClearSelection);
    addMenuItem(edit, tr("Invert Selection"), "Ctrl+Shift+I", &MainWindow::editInvertSelection);

    QMenu* filters = bar->addMenu(tr("Filters"));
    addMenuItem(filters, tr("Last"), "Ctrl+F", &MainWindow::filterPrevious);
    filters->addSeparator();
    // Each entry shows its filter's own name.
    invert = new InvertFilter(this);
    addMenuItem(filters, invert->name(), "Ctrl+I", &MainWindow::invertFilter);
    morlelate = new MorlelateFilter(this);
    addMenuItem(filters, morlelate->name(), nullptr, &MainWindow::morlelateFilter);
    morlify = new MorlifyFilter(this);
    addMenuItem(filters, morlify->name(), nullptr, &MainWindow::morlifyFilter);
    bump = new BumpFilter(this);
    addMenuItem(filters, bump->name(), nullptr, &MainWindow::bumpFilter);
    morlonimate = new MorlonimateFilter(this);
    addMenuItem(filters, morlonimate->name(), nullptr, &MainWindow::morlonimateFilter);

    QMenu* help = bar->addMenu(tr("Help"));
    addMenuItem(help, tr("About"), nullptr, &MainWindow::helpAbout);

    setMenuBar(bar);
}

void MainWindow::initColorDock()
{
    QDockWidget* dock = new QDockWidget;
    colorWidget = new ColorWidget;
    dock->setWidget(colorWidget);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

void MainWindow::addMenuItem(QMenu* menu, const QString& text, const char* shortcut, void (MainWindow::*slot)())
{
    QAction* action = menu->addAction(text);
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(action, &QAction::triggered, this, slot);
}

void MainWindow::runFilter(Filter* filter)
{
    if (!canvas)
        return;
    filter->run(canvas, false);
    lastFilter = filter;
}
