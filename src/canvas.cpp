/*
 * Holds a picture and a changed flag behind the canvas interface, while view, selection, history,
 * tool and event calls do nothing or return fixed answers. Widget and image coordinates are the
 * same here, so callers that convert between them get their own numbers back. The picture is the
 * only state a caller can really edit, through the reference from image().
 */
#include "canvas.h"

#include "tool.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// Placeholder implementation: being replaced by the real canvas.
Canvas::Canvas(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , img(800, 600, QImage::Format_ARGB32_Premultiplied)
{
    // QImage leaves new pixels uninitialised, so they are set to opaque white.
    img.fill(0xffffffff);
    setAttribute(Qt::WA_MouseTracking);
}

// The source may come in another format; converting it gives image() the same premultiplied format
// whichever constructor ran.
Canvas::Canvas(const QImage& source, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , img(source.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    setAttribute(Qt::WA_MouseTracking);
}

Canvas::~Canvas() = default;
bool Canvas::init() { return true; }
QImage& Canvas::image() { return img; }
const QImage& Canvas::image() const { return img; }
bool Canvas::isChanged() const { return changed; }
// Stores the flag only; no signal is emitted here.
void Canvas::setChanged(bool value) { changed = value; }
QPointF Canvas::widgetToImage(const QPoint& p) const { return p; }
// The two-number overloads go through the QPoint ones, so a mapping needs changing in one place
// only.
QPointF Canvas::widgetToImage(int x, int y) const { return widgetToImage(QPoint(x, y)); }
QPointF Canvas::imageToWidget(const QPoint& p) const { return p; }
QPointF Canvas::imageToWidget(int x, int y) const { return imageToWidget(QPoint(x, y)); }
double Canvas::screenToImage(double d) const { return d; }
QPointF Canvas::center() const { return view.center(); }
QRect Canvas::inverseView() const { return QRect(); }
void Canvas::zoom(double) {}
void Canvas::translate(const QPointF&) {}
void Canvas::translate(double, double) {}
void Canvas::setCenter(const QPointF&) {}
void Canvas::resetView() {}
void Canvas::updateAll() {}
QBitmap& Canvas::mask() { return maskBits; }
const QBitmap& Canvas::mask() const { return maskBits; }
// Agrees with clearMask() and invertMask(), which leave the mask alone.
bool Canvas::isMaskEmpty() const { return true; }
const QRegion& Canvas::maskRegion() const { return maskRegionCache; }
void Canvas::clearMask() {}
void Canvas::invertMask() {}
void Canvas::updateMaskStuff() {}
void Canvas::applyImageWithMask(const QImage&) {}
void Canvas::undoSnapshot() {}
void Canvas::undo() {}
void Canvas::redo() {}
void Canvas::pushTool(Tool*) {}
void Canvas::popTool() {}
Tool* Canvas::tool() const { return nullptr; }
bool Canvas::hasTool() const { return false; }
void Canvas::pushCursor(const QCursor&) {}
void Canvas::popCursor() {}
void Canvas::updateMousePos() {}
void Canvas::keyPressEvent(QKeyEvent*) {}
void Canvas::keyReleaseEvent(QKeyEvent*) {}
void Canvas::wormTimeout() {}
void Canvas::paintEvent(QPaintEvent*) {}
void Canvas::resizeEvent(QResizeEvent*) {}
void Canvas::mousePressEvent(QMouseEvent*) {}
void Canvas::mouseReleaseEvent(QMouseEvent*) {}
void Canvas::mouseMoveEvent(QMouseEvent*) {}
void Canvas::viewChanged() {}
void Canvas::rebuildEdges() {}
void Canvas::maskChanged() {}
