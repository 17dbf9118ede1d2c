/*
 * Turns widget events into view changes or tool calls, and paints the document through the view
 * rectangle. Every change of that rectangle ends in viewChanged(), which tells the top tool its
 * new image position, marks the outline dirty, asks for a repaint and then emits. Painting brings
 * the outline up to date, draws the picture through a cache, and puts the tool and the ants on
 * top. Only the last tool of the stack is active and gets input; the scroll tool is stacked over
 * it while Space is held.
 */
#include "canvas.h"

#include "checkerboard.h"
#include "drawfloatingpiece.h"
#include "rastertarget.h"
#include "tool.h"
#include "widgetoutline.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

Canvas::Canvas(QWidget* parent, Qt::WindowFlags flags)
    : Canvas(new Document, parent, flags)
{
}

Canvas::Canvas(const QImage& source, QWidget* parent, Qt::WindowFlags flags)
    : Canvas(new Document(source), parent, flags)
{
}

Canvas::Canvas(Document* document, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , doc(document)
{
    // The widget parent is only a safety net for ownership: the destructor deletes the document
    // itself, after the tools and the cache.
    doc->setParent(this);
    connect(doc, &Document::imageChanged, this, [this] { update(); });
    connect(doc, &Document::selectionChanged, this, &Canvas::selectionChanged);
    connect(doc, &Document::sizeChanged, this, &Canvas::pictureResized);
    connect(doc, &Document::changedFlagChanged, this, &Canvas::changedFlagChanged);
    setAttribute(Qt::WA_MouseTracking);
    // paintEvent() covers every pixel, so nothing is drawn underneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

Canvas::~Canvas()
{
    // The top tool's deactivation may still call back into the canvas (cursor,
    // repaint), so it runs while every member is alive. The tools underneath
    // were deactivated when they were covered.
    if (Tool* top = tool())
        top->setInactive();
    toolStack.clear();
    pictureCache.clear();
    // The document gives its pixel memory back to the system, after the cache's.
    delete doc;
}

bool Canvas::init()
{
    // Loading the pattern comes first, so on failure the document is not started and no timer
    // exists.
    if (!ants.init())
        return false;
    doc->start();
    edgesDirty = true;
    wormTimer = new QTimer(this);
    connect(wormTimer, &QTimer::timeout, this, &Canvas::wormTimeout);
    wormTimer->setInterval(MarchingAnts::stepInterval);
    wormTimer->start();
    return true;
}

QPointF Canvas::widgetToImage(const QPoint& p) const
{
    return view.toImage(p, size());
}

QPointF Canvas::widgetToImage(int x, int y) const
{
    return widgetToImage(QPoint(x, y));
}

QPointF Canvas::imageToWidget(const QPoint& p) const
{
    return view.toWidget(p, size());
}

QPointF Canvas::imageToWidget(int x, int y) const
{
    return imageToWidget(QPoint(x, y));
}

// Depends on the view's width against the image's, not on the widget's size: with a view 400 wide
// on an 800-pixel image, 16 becomes 8. An image without width gives 0 instead of a division by
// zero.
double Canvas::screenToImage(double d) const
{
    const int imageWidth = doc->size().width();
    return imageWidth > 0 ? d * view.rect().width() / imageWidth : 0.0;
}

QPointF Canvas::center() const
{
    const QRectF r = view.rect();
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

QRect Canvas::inverseView() const
{
    return view.imageArea(doc->size(), size());
}

QRect Canvas::visibleImageRect() const
{
    return visibleSource(view.window());
}

double Canvas::zoomFactor() const
{
    const double viewWidth = view.rect().width();
    // A widget 800 pixels wide over a view 400 wide gives 2.
    return viewWidth > 0 ? width() / viewWidth : 0.0;
}

void Canvas::setPreview(const QImage& piece, const QRect& imageRect)
{
    preview.show(piece, imageRect);
    update();
}

void Canvas::clearPreview()
{
    if (preview.hide())
        update();
}

void Canvas::zoom(double f)
{
    view.zoom(f, size());
    fitted = false;
    viewChanged();
}

void Canvas::zoomIn()
{
    zoom(zoomStep);
}

void Canvas::zoomOut()
{
    zoom(1 / zoomStep);
}

void Canvas::translate(const QPointF& d)
{
    // Even a zero move ends a fitted view and emits viewRectChanged().
    view.setRect(view.rect().translated(d));
    fitted = false;
    viewChanged();
}

void Canvas::translate(double dx, double dy)
{
    translate(QPointF(std::trunc(dx), std::trunc(dy)));
}

void Canvas::setCenter(const QPointF& c)
{
    QRectF moved = view.rect();
    moved.moveTo(c.x() - moved.width() / 2, c.y() - moved.height() / 2);
    view.setRect(moved);
    fitted = false;
    viewChanged();
}

void Canvas::resetView()
{
    view.reset(doc->size(), size());
    fitted = false;
    viewChanged();
}

void Canvas::fitToWindow()
{
    view.fit(doc->size(), size());
    fitted = true;
    viewChanged();
}

ViewTransform::ScrollRange Canvas::scrollRange(Qt::Orientation axis, int covered) const
{
    if (width() <= 0 || height() <= 0 || view.rect().isEmpty())
        return {};
    return view.scrollRange(axis, doc->size(), size(), covered);
}

void Canvas::scrollTo(Qt::Orientation axis, int value)
{
    // Asking for the current value is no change: a fitted view stays fitted and nothing is
    // emitted, so a scroll bar that is set from viewRectChanged() and reports back does not start
    // a loop.
    if (width() <= 0 || height() <= 0 || value == scrollRange(axis).value)
        return;
    view.scrollTo(axis, value, size());
    fitted = false;
    viewChanged();
}

void Canvas::pictureResized()
{
    if (fitted)
        view.fit(doc->size(), size());
    else
        view.centre(doc->size(), size());
    viewChanged();
}

void Canvas::updateAll()
{
    // The whole picture is recomposed and the mask's derived state refreshed before the repaint is
    // asked for. A fitted view stays fitted.
    doc->recompose(QRect(QPoint(0, 0), doc->size()));
    doc->maskWritten();
    viewChanged();
}

// The pointer may rest while the image moves under it, so the tool's image position is computed
// again. The signal goes last: its receivers already see the new view and the dirty flag.
void Canvas::viewChanged()
{
    updateMousePos();
    edgesDirty = true;
    update();
    emit viewRectChanged();
}

void Canvas::selectionChanged()
{
    edgesDirty = true;
    update();
}

QString Canvas::lowMemoryMessage()
{
    return tr("Not enough memory for this edit");
}

void Canvas::pushTool(Tool* t)
{
    // The covered tool is deactivated while it is still on top. The new one is on the stack before
    // its setActive() runs, so tool() already returns it there, and it learns the pointer position
    // without waiting for a move.
    if (Tool* top = tool())
        top->setInactive();
    toolStack.append(t);
    t->setActive(this);
    t->setMousePos(mousePos, widgetToImage(mousePos));
}

void Canvas::popTool()
{
    if (toolStack.isEmpty())
        return;
    // Deactivation runs before the removal, so tool() still names the leaving tool during the
    // call. The tool underneath is then activated again and given the current position, since the
    // pointer may have moved while it was covered.
    toolStack.last()->setInactive();
    toolStack.removeLast();
    if (Tool* top = tool()) {
        top->setActive(this);
        top->setMousePos(mousePos, widgetToImage(mousePos));
    }
}

Tool* Canvas::tool() const
{
    return toolStack.isEmpty() ? nullptr : toolStack.last();
}

bool Canvas::hasTool() const
{
    return !toolStack.isEmpty();
}

void Canvas::pushCursor(const QCursor& c)
{
    cursorStack.append(c);
    setCursor(c);
}

void Canvas::popCursor()
{
    if (cursorStack.isEmpty())
        return;
    cursorStack.removeLast();
    // The canvas sets a cursor explicitly even when the stack runs empty, rather than going back
    // to the parent's.
    setCursor(cursorStack.isEmpty() ? QCursor(Qt::ArrowCursor) : cursorStack.last());
}

void Canvas::updateMousePos()
{
    if (Tool* top = tool()) {
        top->setMousePos(mousePos, widgetToImage(mousePos));
        update();
    }
}

void Canvas::mousePressEvent(QMouseEvent* e)
{
    if (Tool* top = tool()) {
        const QPoint pos = e->position().toPoint();
        top->mousePressEvent(pos, widgetToImage(pos), e->button(), e->buttons(), e->modifiers());
    }
}

void Canvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (Tool* top = tool()) {
        const QPoint pos = e->position().toPoint();
        top->mouseReleaseEvent(pos, widgetToImage(pos), e->button(), e->buttons(), e->modifiers());
    }
}

void Canvas::mouseMoveEvent(QMouseEvent* e)
{
    mousePos = e->position().toPoint();
    pointerOver = true;
    if (Tool* top = tool()) {
        const QPointF p = widgetToImage(mousePos);
        // The tool has its new position before it handles the move itself.
        top->setMousePos(mousePos, p);
        top->mouseMoveEvent(mousePos, p, e->buttons(), e->modifiers());
        update();
    }
    // After the tool, which may have moved the view under the pointer.
    emit pointerMoved(widgetToImage(mousePos));
}

void Canvas::enterEvent(QEnterEvent* e)
{
    // A canvas shown under a resting pointer (at start, after New and Open)
    // learns where it is only from this event.
    mousePos = e->position().toPoint();
    pointerOver = true;
    updateMousePos();
    update();
    emit pointerMoved(widgetToImage(mousePos));
}

void Canvas::leaveEvent(QEvent*)
{
    pointerOver = false;
    update();
}

void Canvas::wheelEvent(QWheelEvent* e)
{
    e->accept();
    // Qt reports eighths of a degree, 120 to a usual notch; finer wheels give fractions, which the
    // zoom and the scroll below both accept.
    const QPointF angle = QPointF(e->angleDelta()) / 120.0; // in notches
    if (e->modifiers() & Qt::ControlModifier) {
        if (angle.y() == 0 || width() <= 0 || height() <= 0 || view.rect().width() <= 0)
            return;
        // The exponent makes partial notches add up: two halves zoom as much as one whole, and two
        // notches forwards give 1.5 * 1.5 = 2.25.
        view.zoomAbout(e->position(), std::pow(zoomStep, angle.y()), size());
        fitted = false;
        viewChanged();
        return;
    }
    if (width() <= 0 || height() <= 0)
        return;
    // In widget pixels, the same at every picture size and zoom: a touchpad's
    // pixel delta moves the picture with the fingers; a wheel notch moves the
    // view by the toolkit's wheel setting, backwards for a forward turn.
    const QPointF screen = !e->pixelDelta().isNull()
        ? -QPointF(e->pixelDelta())
        : -angle * double(QApplication::wheelScrollLines() * wheelLine);
    // From widget to image pixels: with three wheel lines a forward notch is -60 widget pixels,
    // which at zoom 8 is -7.5 image pixels.
    QPointF move(screen.x() * view.rect().width() / width(), screen.y() * view.rect().height() / height());
    if (e->modifiers() & Qt::ShiftModifier)
        move = QPointF(move.y(), move.x());
    // The fraction is carried to the next event, so slow scrolling isn't lost: -7.5 moves the view
    // by -7 and keeps -0.5, and the next such notch then moves it by -8.
    wheelRemainder += move;
    const QPointF whole(std::trunc(wheelRemainder.x()), std::trunc(wheelRemainder.y()));
    wheelRemainder -= whole;
    translate(whole);
}

void Canvas::keyPressEvent(QKeyEvent* e)
{
    // Image pixels, shrinking with the view: 16 when it spans the image's width, 8 when it spans
    // half. translate() drops any fraction.
    const double step = screenToImage(arrowStep);
    const bool control = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (control)
            zoomIn();
        break;
    case Qt::Key_Minus:
        if (control)
            zoomOut();
        break;
    case Qt::Key_0:
        // Ctrl+0 is the view's; 0 alone is the tool's (full opacity).
        if (control)
            resetView();
        else if (Tool* top = tool())
            top->keyPressEvent(e->key(), e->text(), e->modifiers());
        break;
    case Qt::Key_Left:
        translate(-step, 0.0);
        break;
    case Qt::Key_Right:
        translate(step, 0.0);
        break;
    case Qt::Key_Up:
        translate(0.0, -step);
        break;
    case Qt::Key_Down:
        translate(0.0, step);
        break;
    case Qt::Key_Space:
        // A held key repeats its press; without this test each repeat would stack the scroll tool
        // again. The release pops it only if it is still on top, so another tool pushed meanwhile
        // stays.
        if (!e->isAutoRepeat())
            pushTool(&scrollTool);
        break;
    default:
        if (Tool* top = tool())
            top->keyPressEvent(e->key(), e->text(), e->modifiers());
        break;
    }
}

void Canvas::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        if (!e->isAutoRepeat() && tool() == &scrollTool)
            popTool();
        // The release of Space ends here and never reaches a tool, just as its press doesn't.
        return;
    }
    if (Tool* top = tool())
        top->keyReleaseEvent(e->key(), e->text(), e->modifiers());
}

void Canvas::wormTimeout()
{
    // The phase advances even without a mask; only the repaint is spared.
    ants.step();
    if (!doc->mask().isNull())
        update();
}

QRect Canvas::visibleSource(const QRect& window) const
{
    // Empty when the view has been moved wholly off the image.
    return doc->image().rect() & window;
}

// The outline follows the image as paintEvent() draws it: the same window and
// source rectangle.
void Canvas::rebuildEdges()
{
    const QRect window = view.window();
    if (isMaskEmpty()) {
        edges = QBitmap(size());
        edges.fill(Qt::color0);
    } else {
        edges = widget_outline(doc->mask(), size(), window, visibleSource(window));
    }
    // An empty selection leaves a cleared bitmap of the widget's size in `edges`, but the ants get
    // a null one.
    ants.outlineChanged(isMaskEmpty() ? QBitmap() : edges);
    edgesDirty = false;
}

const QBitmap& Canvas::outline()
{
    if (edgesDirty)
        rebuildEdges();
    return edges;
}

void Canvas::paintEvent(QPaintEvent*)
{
    // Ahead of the early return below, so a repaint clears the dirty flag even when there is no
    // area to draw.
    outline();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect window = view.window();
    if (width() <= 0 || height() <= 0 || window.width() <= 0 || window.height() <= 0) {
        painter.fillRect(rect(), Qt::gray);
        return;
    }
    const QImage& img = doc->image();
    const FloatingPiece& piece = doc->floatingPiece();
    // The key has to name everything paintPicture() depends on; anything new drawn there must be
    // added here, or a stale picture could be shown. QImage::cacheKey() changes when the pixels
    // are modified, so edits are noticed without comparing images. The tool and the ants stay out
    // of the key and are drawn afterwards, so an ants step leaves it unchanged.
    PictureCache::Key key;
    key.image = img.cacheKey();
    key.imageSize = img.size();
    key.widgetSize = size();
    key.window = window;
    key.preview = preview.image().cacheKey();
    key.previewArea = preview.rect();
    key.piece = piece.isFloating() ? piece.image().cacheKey() : 0;
    key.pieceRect = piece.isFloating() ? piece.rect() : QRect();
    pictureCache.draw(painter, key, [this, window](QPainter& p) { paintPicture(p, window); });
    // The tool paints in image coordinates. The save and restore keep its pen, clip or transform
    // from reaching the ants.
    painter.setWindow(window);
    if (Tool* top = tool()) {
        painter.save();
        top->paintEvent(&painter);
        painter.restore();
    }
    if (!isMaskEmpty())
        ants.draw(painter);
}

void Canvas::paintPicture(QPainter& painter, const QRect& window)
{
    const QRect source = visibleSource(window);
    const RasterTarget target = raster_target(painter);
    const QRect area = target.writable & rect();
    const QImage& img = doc->image();
    // The direct path needs a raster image to write to, some writable area and no preview, and the
    // sampler may still decline. Any of these failing leads to the painter path below.
    const bool sampled = target.image && !area.isEmpty() && !preview.isShown()
        && sampler.draw(*target.image, target.offset, area, size(), img, window, source);
    if (!sampled) {
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::gray);
        // Where the image shows, as the sampler would write it when it can tell.
        QRect shown = sampler.shownArea(size(), img.size(), window, source);
        // A null area with a non-empty source means that the sampler could not tell, so the view's
        // own estimate is used, cut to the widget. With an empty source nothing shows and the grey
        // stays.
        if (shown.isNull() && !source.isEmpty())
            shown = view.imageArea(img.size(), size()) & rect();
        if (!shown.isEmpty())
            painter.fillRect(shown, Checkerboard::brush());
    }
    // Set only now, because the fills above are in widget pixels while what follows is in image
    // pixels.
    painter.setWindow(window);
    if (!sampled)
        preview.drawOver(painter, img, source);
    // Drawn on both paths, since the sampler is given only the image and not the piece.
    draw_floating_piece(painter, doc->floatingPiece(), source);
}

void Canvas::resizeEvent(QResizeEvent* e)
{
    if (fitted)
        view.fit(doc->size(), e->size());
    else
        view.resize(e->oldSize(), e->size());
    viewChanged();
}
