#pragma once

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QRegion>
#include <QUuid>
#include <QWidget>

#include "floatingpiece.h"
#include "history.h"
#include "marchingants.h"
#include "picturecache.h"
#include "previewpiece.h"
#include "scrolltool.h"
#include "selection.h"
#include "viewsampler.h"
#include "viewtransform.h"

class QPainter;
class QTimer;
class Tool;

// The document widget: the image (always Format_ARGB32_Premultiplied), the
// selection mask (1 bit per image pixel, color1 = selected, empty = whole
// image), the undo/redo history, the view rectangle (the part of image space
// stretched over the whole widget), the tool and cursor stacks, and the
// marching-ants outline of the selection.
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
    ~Canvas() override;

    // Call once after sizing the canvas and before showing it. Loads the ants
    // pattern, clears the mask, takes the first undo snapshot, starts the timer.
    bool init();

    QImage& image();
    const QImage& image() const;
    // Whether the picture differs from the file as last opened or saved: the
    // history's saved point, followed through snapshots, undo and redo.
    // setChanged(false) makes the current picture the saved point (after a
    // save); setChanged(true) says no state matches the file any more.
    bool isChanged() const;
    void setChanged(bool value);
    // Tells this document apart from every other one, also from a later one
    // at the same address.
    QUuid documentId() const { return identity; }

    // Makes `image` (Format_ARGB32_Premultiplied, any size) the picture as one
    // undo step: every edit that may change the picture's size comes through
    // here. `newMask` (of `image`'s size) becomes the selection; a null one
    // clears it. When the size changes the view is reset to 1:1, centred.
    // The step keeps the old picture whole, so it needs no pixel memory.
    // A floating piece is fixed first; false, and nothing changed, when that
    // is refused for want of memory.
    bool replaceImage(const QImage& image, const QBitmap& newMask = QBitmap());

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
    void zoom(double f);
    // zoom() by zoomStep and by its inverse: the steps of the keys and the View menu.
    void zoomIn();
    void zoomOut();
    void translate(const QPointF& d);
    void translate(double dx, double dy); // fractions dropped toward zero
    void setCenter(const QPointF& c);
    void resetView();
    // The whole image, centred, as large as the widget allows.
    void fitToWindow();
    void updateAll();

    // Selection. After painting into mask() call updateAll() or
    // updateMaskStuff(): they also refresh the cached emptiness and region.
    QBitmap& mask();
    const QBitmap& mask() const;
    bool isMaskEmpty() const;
    // The selected pixels as a region (cached until the mask next changes);
    // painting tools clip to it when the mask is not empty.
    const QRegion& maskRegion() const;
    void clearMask();
    void invertMask();
    void updateMaskStuff();
    // Clips `painter`, open on image(), to the selected pixels unless the
    // selection is empty: how every edit keeps to the selection.
    void clipToSelection(QPainter* painter) const;
    // The bounding box of the selected pixels; empty when an edit covers the
    // whole image: nothing selected, or everything.
    QRect selectionBounds() const;
    // The image pixels an edit through the selection can change: the
    // selection's bounding box, or the whole image when that is empty.
    QRect editArea() const;
    // The image pixels a drawing inside `imageRect` (image coordinates, of any
    // size and place) can reach: its aligned rectangle within the image,
    // empty outside it. Clipped while still fractional, so that a far
    // position cannot overflow the integer rectangle.
    QRect imagePixelsIn(const QRectF& imageRect) const;
    // Paints `result` at (0, 0) over the image, source-over, clipped to the
    // selection; then repaints. The open undo step saves what this changes
    // first; false, and nothing changed, when it cannot. Given a result of
    // the image's size to keep, with empty selectionBounds() and nothing
    // saved yet by the open step, the result becomes the image and the step
    // keeps the old image whole: nothing is copied.
    bool applyImageWithMask(const QImage& result);
    bool applyImageWithMask(QImage&& result);

    // A preview of an edit: `piece` is shown instead of the picture over the
    // image rectangle `imageRect`, stretched to it when their sizes differ,
    // until clearPreview(). It is only drawn: the image, the history and what
    // is saved never see it.
    void setPreview(const QImage& piece, const QRect& imageRect);
    void clearPreview();
    const QImage& previewImage() const { return preview.image(); }
    QRect previewRect() const { return preview.rect(); }

    // History: one undo step per edit, at most History::maxSnapshots in each
    // list and together no more bytes than historyBudget(), except that the
    // newest step is always kept. A step keeps only the tiles its edit
    // declared (see History).
    // undoSnapshot() opens the step of an edit, before the edit writes
    // anything, and saves the whole image; undoSnapshot(imageRect) saves only
    // the tiles of `imageRect` (image pixels; may be empty), and every later
    // write of the same edit outside what was declared first calls
    // aboutToChange() with the rectangle it is about to touch. Each returns
    // false, and changes nothing, when the memory cannot be had: the caller
    // then refuses its edit, or the write (see lowMemoryMessage()).
    // aboutToChange() opens a step itself when none is open (after undo or
    // redo). Undo and redo swap the step's tiles with the image's and need no
    // memory.
    bool undoSnapshot();
    bool undoSnapshot(const QRect& imageRect);
    bool aboutToChange(const QRect& imageRect);
    // Undo and redo also bring back the picture's size; when it changes, the
    // selection is cleared and the view reset as after opening. Undo while a
    // piece floats only drops the piece.
    void undo();
    void redo();
    // The pixel memory the undo and redo steps hold.
    qint64 historyBytes() const { return history.bytes(); }
    // For tests and tuning: the byte budget of every canvas's history;
    // negative restores the default, default_history_budget().
    static void setHistoryBudget(qint64 bytes);
    static qint64 historyBudget();
    // The status text of an edit refused for want of memory.
    static QString lowMemoryMessage();
    int undoCount() const { return history.undoCount(); }
    int redoCount() const { return history.redoCount(); }

    // The floating piece: a picture laid over the image (drawn inside the
    // image only) at a whole-pixel position (image pixels), until it is fixed
    // or dropped. While it floats the selection is its rectangle, so the ants
    // show where it is, and it stays selected once the piece is fixed;
    // dropping the piece brings back the selection from before. The image
    // itself does not change until the piece is fixed.
    // floatPiece() fixes any piece already floating first.
    void floatPiece(const QImage& piece, const QPoint& topLeft);
    bool hasFloatingPiece() const { return piece.isFloating(); }
    QRect floatingRect() const { return piece.rect(); }
    void moveFloatingPiece(const QPoint& topLeft);
    // Paints the piece into the image, source-over, as one undo step that
    // starts from the image as it was before the paste. False when the undo
    // snapshot's memory cannot be had: the piece is dropped as by
    // dropFloatingPiece() and the image and history stay as they were. True
    // when nothing floats.
    bool fixFloatingPiece();
    // Forgets the piece; the image is as it was before the paste.
    void dropFloatingPiece();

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
    // Every pointer move over the canvas, with or without a tool; image coordinates.
    void pointerMoved(const QPointF& imagePos);
    // The document-changed flag took `value` (snapshots, undo, redo, init(),
    // setChanged()).
    void changedFlagChanged(bool value);
    // The selection may have changed (any mask operation, a floating piece,
    // a change of the picture's size).
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // Ctrl: zoom about the pointer, zoomStep per notch; plain: vertical
    // scroll, Shift: horizontal, by the arrow step per notch.
    void wheelEvent(QWheelEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // Widget pixels the view moves per arrow key press or wheel notch.
    static constexpr int arrowStep = 16;
    // Zoom factor of Ctrl+= and of a Ctrl+wheel notch forwards; Ctrl+- and a
    // notch backwards divide by it.
    static constexpr double zoomStep = 1.5;

    // The image pixels inside `window`: the only part of the image drawn.
    QRect visibleSource(const QRect& window) const;
    void viewChanged();
    void maskChanged();
    // Sets `changed` from the history's saved point, signalling a change.
    void updateChangedFlag();
    // After the image was swapped by undo or redo.
    void imageSwapped(const QSize& before);
    // The selection becomes the floating piece's rectangle, inside the image.
    void selectPiece();
    // Ends the piece's floating and brings back the selection it covered up.
    void endFloating();
    void rebuildEdges();
    // The picture part of a repaint on `painter` (no window set, the whole
    // widget): grey, the image through `window`, a preview instead of it over
    // its rectangle, the floating piece. Leaves `window` set. Without a
    // preview, the grey and the image are written straight into the pixels
    // of a raster image the painter paints on (see ViewSampler).
    void paintPicture(QPainter& painter, const QRect& window);

    QImage img;
    const QUuid identity = QUuid::createUuid();
    PreviewPiece preview;
    Selection selection;
    FloatingPiece piece;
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
    History history;
    bool changed = false;
    bool edgesDirty = true;
    // Wheel scrolling not yet applied: the view moves by whole image pixels.
    QPointF wheelRemainder;
};
