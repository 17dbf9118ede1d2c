#pragma once

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegion>
#include <QUuid>
#include <QWidget>

#include "document.h"
#include "marchingants.h"
#include "picturecache.h"
#include "previewpiece.h"
#include "scrolltool.h"
#include "viewsampler.h"
#include "viewtransform.h"

class QPainter;
class QTimer;
class Tool;

// The view of a Document, which the canvas owns: the view rectangle (the
// part of image space stretched over the whole widget), the repaint (the
// picture through the view, a filter's preview, the floating piece, the tool
// and the marching-ants outline of the selection), and the tool and cursor
// stacks that mouse and keys are routed to. It follows the document's
// signals; it writes the document only through the document's own calls.
//
// Coordinates: widget positions are integer widget pixels; image positions are
// fractional image pixels, not limited to the image.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    // A blank 800 x 600 opaque white image.
    explicit Canvas(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    // `source` converted to premultiplied ARGB, its resolution reset to the default.
    explicit Canvas(const QImage& source, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    // A view of `document`, which the canvas takes over (as its child).
    explicit Canvas(Document* document, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Canvas() override;

    // Call once after sizing the canvas and before showing it. Loads the ants
    // pattern, starts the document (Document::start()) and the ants' timer;
    // false when the pattern cannot be had.
    bool init();

    Document* document() const { return doc; }

    // The document's, for the callers of the canvas's older interface. Writes
    // through the mutable image() and mask() are declared first with
    // undoSnapshot() / aboutToChange() and reported after with
    // updateMaskStuff() / updateAll(); new code uses the document's edits.
    QImage& image() { return doc->writableImage(); }
    const QImage& image() const { return doc->image(); }
    bool isChanged() const { return doc->isChanged(); }
    void setChanged(bool value) { doc->setChanged(value); }
    QUuid documentId() const { return doc->id(); }
    bool replaceImage(const QImage& image, const QBitmap& newMask = QBitmap())
    {
        return doc->replaceImage(image, newMask);
    }

    // View rectangle and conversions.
    QRectF viewRect() const { return view.rect(); }
    QPointF widgetToImage(const QPoint& p) const;
    QPointF widgetToImage(int x, int y) const;
    QPointF imageToWidget(const QPoint& p) const;
    QPointF imageToWidget(int x, int y) const;
    double screenToImage(double d) const;
    QPointF center() const;
    QRect inverseView() const;
    // The image pixels the view shows, as paintEvent() draws them, and how
    // many widget pixels one image pixel spans across (0 without a view).
    QRect visibleImageRect() const;
    double zoomFactor() const;

    // View changes; each ends with updateMousePos(), a dirty outline and update().
    // Every one but fitToWindow() and updateAll() ends a fitted view.
    void zoom(double f);
    // zoom() by zoomStep and by its inverse: the steps of the keys and the View menu.
    void zoomIn();
    void zoomOut();
    void translate(const QPointF& d);
    void translate(double dx, double dy); // fractions dropped toward zero
    void setCenter(const QPointF& c);
    void resetView();
    // The whole image, centred, as large as the widget allows; the view then
    // stays fitted, through resizes of the widget and of the picture, until
    // the next zoom or pan.
    void fitToWindow();
    bool isFitted() const { return fitted; }
    void updateAll();
    // The scroll bar of `axis` (see ViewTransform::ScrollRange) when the last
    // `covered` widget pixels along it are hidden; all zero while the widget
    // has no area or the view is empty (before the first reset).
    ViewTransform::ScrollRange scrollRange(Qt::Orientation axis, int covered = 0) const;
    // Pans along `axis` until scrollRange(axis).value is `value`.
    void scrollTo(Qt::Orientation axis, int value);

    // The selection. After painting into mask() call updateAll() or
    // updateMaskStuff(): they also refresh the cached emptiness and region.
    QBitmap& mask() { return doc->writableMask(); }
    const QBitmap& mask() const { return doc->mask(); }
    bool isMaskEmpty() const { return doc->isMaskEmpty(); }
    const QRegion& maskRegion() const { return doc->maskRegion(); }
    void clearMask() { doc->clearSelection(); }
    void invertMask() { doc->invertSelection(); }
    void updateMaskStuff() { doc->maskWritten(); }
    void clipToSelection(QPainter* painter) const { doc->clipToSelection(painter); }
    QRect selectionBounds() const { return doc->selectionBounds(); }
    QRect editArea() const { return doc->editArea(); }
    QRect imagePixelsIn(const QRectF& imageRect) const { return doc->imagePixelsIn(imageRect); }
    bool applyImageWithMask(const QImage& result) { return doc->applyResult(result); }
    bool applyImageWithMask(QImage&& result) { return doc->applyResult(std::move(result)); }

    // A preview of an edit: `piece` is shown instead of the picture over the
    // image rectangle `imageRect`, stretched to it when their sizes differ,
    // until clearPreview(). It is only drawn: the image, the history and what
    // is saved never see it.
    void setPreview(const QImage& piece, const QRect& imageRect);
    void clearPreview();
    const QImage& previewImage() const { return preview.image(); }
    QRect previewRect() const { return preview.rect(); }

    // The history (see History and Document): undoSnapshot() opens the step
    // of an edit and saves the whole image, undoSnapshot(imageRect) only the
    // tiles of `imageRect`, and aboutToChange() declares a later write of the
    // same edit; each returns false, and changes nothing, when the memory
    // cannot be had (see lowMemoryMessage()).
    bool undoSnapshot() { return doc->undoSnapshot(); }
    bool undoSnapshot(const QRect& imageRect) { return doc->undoSnapshot(imageRect); }
    bool aboutToChange(const QRect& imageRect) { return doc->aboutToChange(imageRect); }
    void undo() { doc->undo(); }
    void redo() { doc->redo(); }
    qint64 historyBytes() const { return doc->historyBytes(); }
    int undoCount() const { return doc->undoCount(); }
    int redoCount() const { return doc->redoCount(); }
    // For tests and tuning: the byte budget of every document's history;
    // negative restores the default, default_history_budget().
    static void setHistoryBudget(qint64 bytes) { History::setBudget(bytes); }
    // The status text of an edit refused for want of memory.
    static QString lowMemoryMessage();

    // The floating piece (see Document).
    void floatPiece(const QImage& piece, const QPoint& topLeft) { doc->floatPiece(piece, topLeft); }
    bool hasFloatingPiece() const { return doc->hasFloatingPiece(); }
    QRect floatingRect() const { return doc->floatingRect(); }
    void moveFloatingPiece(const QPoint& topLeft) { doc->moveFloatingPiece(topLeft); }
    bool fixFloatingPiece() { return doc->fixFloatingPiece(); }
    void dropFloatingPiece() { doc->dropFloatingPiece(); }

    // Tool and cursor stacks. The canvas does not own the tools.
    void pushTool(Tool* tool);
    void popTool();
    Tool* tool() const;
    bool hasTool() const;
    void pushCursor(const QCursor& c);
    void popCursor(); // ignored on an empty stack
    int cursorDepth() const { return int(cursorStack.size()); }
    QPoint lastMousePos() const { return mousePos; }
    // Whether the pointer is over the canvas: from its first move or entry
    // until it leaves. Tools draw their pointer previews only then.
    bool isPointerOver() const { return pointerOver; }
    void updateMousePos();

    // The outline in widget pixels as of the last rebuild (null when none).
    // Rebuilt at the start of the next repaint after a mask or view change.
    const QBitmap& edgeBitmap() const { return edges; }
    // The outline for the current mask, view and size, rebuilt first if dirty.
    const QBitmap& outline();
    bool isEdgesDirty() const { return edgesDirty; }
    int antsPhase() const { return ants.phase(); }

    // Called by the main window, which receives the keys (the canvas takes no focus).
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

public slots:
    void wormTimeout();

signals:
    // End of every view change (zoom, pan, reset, resize, updateAll).
    void viewRectChanged();
    // Every pointer move over the canvas and every entry into it, with or
    // without a tool; image coordinates.
    void pointerMoved(const QPointF& imagePos);
    // The document's changed flag took `value`.
    void changedFlagChanged(bool value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // Ctrl: zoom about the pointer, zoomStep per notch; plain: vertical
    // scroll, Shift: horizontal, per notch QApplication::wheelScrollLines()
    // lines of wheelLine widget pixels.
    void wheelEvent(QWheelEvent* e) override;
    // The pointer's position becomes known, as by a move.
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // Widget pixels the view moves per arrow key press, counted at the zoom
    // at which the view spans the image's width (see screenToImage()).
    static constexpr int arrowStep = 16;
    // Widget pixels of one line of wheel scrolling.
    static constexpr int wheelLine = 20;
    // Zoom factor of Ctrl+= and of a Ctrl+wheel notch forwards; Ctrl+- and a
    // notch backwards divide by it.
    static constexpr double zoomStep = 1.5;

    // The image pixels inside `window`: the only part of the image drawn.
    QRect visibleSource(const QRect& window) const;
    void viewChanged();
    // The picture took another size: fitted again, or centred at the same zoom.
    void pictureResized();
    // The document's selection changed: the outline is rebuilt on the next repaint.
    void selectionChanged();
    void rebuildEdges();
    // The picture part of a repaint on `painter` (no window set, the whole
    // widget): grey, the checkerboard where the image shows, the image
    // through `window`, a preview instead of it over its rectangle, the
    // floating piece. Leaves `window` set. Without a preview, the grey and the
    // image are written straight into the pixels of a raster image the
    // painter paints on (see ViewSampler).
    void paintPicture(QPainter& painter, const QRect& window);

    // A child of the canvas, deleted in its destructor once the tools let go.
    Document* doc;
    PreviewPiece preview;
    QBitmap edges;
    MarchingAnts ants;
    PictureCache pictureCache;
    ViewSampler sampler;
    QTimer* wormTimer = nullptr;
    ViewTransform view;
    QList<Tool*> toolStack;
    QPoint mousePos;
    bool pointerOver = false;
    ScrollTool scrollTool;
    QList<QCursor> cursorStack;
    bool edgesDirty = true;
    // Set by fitToWindow(), cleared by every other view change.
    bool fitted = false;
    // Wheel scrolling not yet applied: the view moves by whole image pixels.
    QPointF wheelRemainder;
};
