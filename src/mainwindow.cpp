/*
 * A main window that shows one canvas at a time and passes key events on to it. A new canvas goes
 * through setCanvas(), which initialises it and makes it the central widget. The drawing colour is
 * kept in a colour widget that the window creates and deletes itself.
 */
#include "mainwindow.h"

#include "canvas.h"
#include "colorwidget.h"

#include <QApplication>
#include <QCloseEvent>

// Placeholder implementation: being replaced by the real window.
MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), canvas(nullptr), toolGroup(nullptr), colorWidget(new ColorWidget),
      invert(nullptr), morlelate(nullptr), morlify(nullptr), bump(nullptr), morlonimate(nullptr), lastFilter(nullptr)
{
    // The window takes ownership of this empty widget and disposes of it once another central
    // widget is set.
    setCentralWidget(new QWidget);
}
// The colour widget is created without a parent, so it is deleted by hand. A canvas set as central
// widget belongs to the window and must not be deleted here.
MainWindow::~MainWindow() { delete colorWidget; }
// init() runs before the canvas becomes the central widget. Qt then disposes of the previous
// central widget, so no pointer to it may be kept.
void MainWindow::setCanvas(Canvas* newCanvas) { canvas = newCanvas; if (canvas) { canvas->init(); setCentralWidget(canvas); } }
void MainWindow::setFilename(const QString& f) { filename = f; }
bool MainWindow::save() { return false; }
void MainWindow::setStatus(const QString&) {}
// Read from the widget on each call, so the window has no copy that could go out of step.
QColor MainWindow::drawColor() const { return colorWidget->color(); }
void MainWindow::setDrawColor(const QColor& c) { colorWidget->setColor(c); }
// The pointer is null until a canvas is set, hence the check.
void MainWindow::keyPressEvent(QKeyEvent* e) { if (canvas) canvas->keyPressEvent(e); }
void MainWindow::keyReleaseEvent(QKeyEvent* e) { if (canvas) canvas->keyReleaseEvent(e); }
void MainWindow::mousePressEvent(QMouseEvent*) {}
void MainWindow::mouseReleaseEvent(QMouseEvent*) {}
void MainWindow::mouseMoveEvent(QMouseEvent*) {}
void MainWindow::closeEvent(QCloseEvent* e) { e->accept(); }
void MainWindow::toolClicked(QAction*) {}
void MainWindow::invertFilter() {}
void MainWindow::morlelateFilter() {}
void MainWindow::morlifyFilter() {}
void MainWindow::morlonimateFilter() {}
void MainWindow::bumpFilter() {}
void MainWindow::editUndo() {}
void MainWindow::editRedo() {}
void MainWindow::editSelectAll() {}
void MainWindow::editClearSelection() {}
void MainWindow::editInvertSelection() {}
void MainWindow::fileNew() { setCanvas(new Canvas); setFilename(QString("")); }
void MainWindow::fileClose() { setCanvas(nullptr); }
void MainWindow::fileSave() { save(); }
void MainWindow::fileOpen() {}
void MainWindow::fileQuit() { qApp->quit(); }
void MainWindow::helpAbout() {}
void MainWindow::newCanvasDone() {}
void MainWindow::filterPrevious() {}
void MainWindow::initToolBar() {}
void MainWindow::addTool(QToolBar*, QActionGroup*, const QString&, const QIcon&, const QString&, Tool*) {}
void MainWindow::initMenu() {}
void MainWindow::initColorDock() {}
void MainWindow::addMenuItem(QMenu*, const QString&, const QString&, const char*) {}
void MainWindow::runFilter(Filter*) {}
