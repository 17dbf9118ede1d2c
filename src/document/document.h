#pragma once

#include "documentedit.h"
#include "floatingpiece.h"
#include "history.h"
#include "layer.h"
#include "layerstack.h"
#include "selection.h"

#include <QBitmap>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QUuid>

#include <functional>

class QPainter;

// One picture being edited, apart from any view of it: a stack of layers
// (each of the picture's size, Format_ARGB32_Premultiplied), one of them
// active, the selection (1 bit per image pixel, color1 = selected, empty =
// the whole image), the undo and redo history, the floating piece, the file
// name and the changed flag. No widget.
//
// Two images. image() is what the picture shows, the composite of the visible
// layers (composite_layers()); layerImage() is the active layer, "the picture
// the edits write": edit(), the floating piece and filters' results write it,
// and the selection addresses it. With a single visible Normal layer at full
// opacity the two are the same image and no composite is kept; otherwise the
// composite is cached and recomposed only where pixels changed, before
// imageChanged() says so.
//
// Writes. Every undoable write of the pixels passes through this class: in
// place through a DocumentEdit (edit()), which declares its rectangle to the
// history before anything is written; new pixels for every layer, of any
// size, through replaceLayers(); a floating piece through fixFloatingPiece();
// the stack through the layer commands. The selection is changed through the
// selection calls below. Each write ends with the signal that says what
// changed, which views follow.
//
// Coordinates are image pixels throughout. GUI thread only.
class Document : public QObject
{
    Q_OBJECT

public:
    // A blank 800 x 600 opaque white picture: one layer, "Background".
    explicit Document(QObject* parent = nullptr);
    // `source` converted to premultiplied ARGB, its resolution reset to the
    // default, as the one layer "Background".
    explicit Document(const QImage& source, QObject* parent = nullptr);
    // A picture of `layers` (bottom first, at least one, all of one size and
    // premultiplied ARGB); the top one is active.
    explicit Document(const QList<Layer>& layers, QObject* parent = nullptr);
    // The document's pixel memory goes back to the system, not just to the pool.
    ~Document() override;

    // Clears the selection and opens the history with the picture as it is,
    // the saved point: call once before the first edit (later calls do
    // nothing). Until then the mask is null and nothing can be undone.
    void start();

    // What the picture shows: the composite of the visible layers.
    const QImage& image() const { return stack.shown(); }
    QSize size() const { return stack.size(); }
    // Tells this document apart from every other one, also from a later one
    // at the same address.
    QUuid id() const { return identity; }

    // The file the picture was last opened from or saved to; empty for a
    // picture that has none yet ("Untitled").
    QString fileName() const { return name; }
    void setFileName(const QString& fileName);

    // Whether the picture differs from the file as last opened or saved: the
    // history's saved point, followed through edits, undo and redo.
    // setChanged(false) makes the current picture the saved point (after a
    // save); setChanged(true) says no state matches the file any more.
    bool isChanged() const { return changed; }
    void setChanged(bool value);

    // The selection. An empty mask selects the whole picture for edits.
    const QBitmap& mask() const { return selection.bits(); }
    bool isMaskEmpty() const { return selection.isEmpty(); }
    // The selected pixels as a region (kept until the mask next changes).
    const QRegion& maskRegion() const { return selection.region(); }
    // Clips `painter`, open on a picture-sized device, to the selected pixels
    // unless the selection is empty.
    void clipToSelection(QPainter* painter) const { selection.clip(painter); }
    // The bounding box of the selected pixels; empty when an edit covers the
    // whole picture: nothing selected, or everything.
    QRect selectionBounds() const;
    // The pixels an edit through the selection can change: the selection's
    // bounding box, or the whole picture when that is empty.
    QRect editArea() const;
    // The pixels a drawing inside `imageRect` (of any size and place) can
    // reach: its aligned rectangle within the picture, empty outside it.
    // Clipped while still fractional, so that a far position cannot overflow
    // the integer rectangle.
    QRect imagePixelsIn(const QRectF& imageRect) const;

    // Selection changes; each signals selectionChanged(). `mask` of another
    // size than the picture's, or null, clears the selection.
    void setSelection(const QBitmap& mask);
    // `paint` draws into the mask (color1 selects, color0 deselects).
    void paintSelection(const std::function<void(QPainter&)>& paint);
    void selectAll();
    void clearSelection();
    // Without memory for the copies the selection stays as it was.
    void invertSelection();

    // An in-place edit of the pixels of `rect` (clipped to the picture; may be
    // empty, as for a filter's result without a selection): opens the undo
    // step and saves what `rect` covers. The edit is closed (isOpen() false),
    // and nothing changed, when the memory for that cannot be had. A floating
    // piece is left floating. One edit is one undo step, until it ends; an
    // edit still open is closed by this one.
    DocumentEdit edit(const QRect& rect);

    // Makes `image` (Format_ARGB32_Premultiplied, any size) the picture as one
    // undo step, as replaceLayers() does: the pixels of a picture of one
    // layer; a stack of more layers becomes its bottom layer with `image`.
    bool replaceImage(const QImage& image, const QBitmap& newMask = QBitmap());

    // Undo and redo also bring back the picture's size; a step of
    // replaceLayers() (or replaceImage()) also brings back the selection that
    // went with its picture, any other step keeps the selection. Undo while a
    // piece floats only drops the piece.
    void undo();
    void redo();
    int undoCount() const { return history.undoCount(); }
    int redoCount() const { return history.redoCount(); }
    // The pixel memory the undo and redo steps hold.
    qint64 historyBytes() const { return history.bytes(); }

    // The floating piece: a picture laid over the image at a whole-pixel
    // position, until it is fixed or dropped. While it floats the selection
    // is its rectangle inside the picture, and it stays selected once the
    // piece is fixed; dropping the piece brings back the selection from
    // before. floatPiece() fixes any piece already floating first.
    void floatPiece(const QImage& piece, const QPoint& topLeft);
    const FloatingPiece& floatingPiece() const { return piece; }
    bool hasFloatingPiece() const { return piece.isFloating(); }
    QRect floatingRect() const { return piece.rect(); }
    void moveFloatingPiece(const QPoint& topLeft);
    // Paints the piece into the picture, source-over, as one undo step. False
    // when the step's memory cannot be had: the piece is then dropped and
    // picture and history stay as they were. True when nothing floats.
    bool fixFloatingPiece();
    // Forgets the piece; the picture is as it was before the paste.
    void dropFloatingPiece();

    // Whether image() is a composite of its own: more layers than one, or
    // one that is hidden, faded or not Normal. Otherwise it is that layer's pixels.
    bool isComposed() const { return stack.isComposed(); }
    // The layers, bottom first, and the active one.
    const QList<Layer>& layers() const { return stack.layers(); }
    int layerCount() const { return stack.count(); }
    int activeLayer() const { return stack.active(); }
    // The active layer's pixels, which edits write.
    const QImage& layerImage() const { return stack.at(stack.active()).image; }
    // Makes layer `index` active (not an undo step); an edit still open is
    // closed. Out of range does nothing.
    void setActiveLayer(int index);

    // The layer commands. Each is one undo step, with the active layer
    // brought back by undo and redo; false, and nothing changed, when it
    // cannot apply or the memory cannot be had. A floating piece is fixed
    // first, into the layer that was active.
    //
    // A transparent layer named `name` above the active one, made active.
    bool addLayer(const QString& name);
    // `image` (any size, placed at the top-left and cropped to the picture)
    // as a layer named `name` on top of the stack, made active.
    bool addLayer(const QImage& image, const QString& name);
    // A copy of the active layer above it, named `name`, made active.
    bool duplicateLayer(const QString& name);
    // Removes the active layer unless it is the only one; the one below (or
    // above, for the bottom) becomes active.
    bool deleteLayer();
    // The active layer composited onto the one below it (keeping that one's
    // name and properties), which becomes active.
    bool mergeLayerDown();
    // One layer of the picture as it shows, named as the bottom one.
    bool flatten();
    // Moves the active layer one place up (+1) or down (-1) the stack.
    bool moveLayer(int by);
    // Gives layer `index` the name, visibility, opacity and blend mode of
    // `properties` (its pixels are not used) as one step; false when they
    // are the ones it has.
    bool setLayerProperties(int index, const Layer& properties);
    // Shows layer `index` with the properties of `properties` without an undo
    // step, for a dialog that changes them live: it ends by putting the old
    // ones back before setLayerProperties(), or for Cancel.
    void showLayerProperties(int index, const Layer& properties);

    // Makes the layers take `images` (one per layer, bottom first, all of
    // one size, Format_ARGB32_Premultiplied) as their pixels, as one undo
    // step: every edit that may change the picture's size comes through here.
    // `newMask` (of the new size) becomes the selection; a null one clears it.
    // The step keeps the old pixels whole, so it needs no pixel memory. A
    // floating piece is fixed first; false, and nothing changed, when that is
    // refused for want of memory.
    bool replaceLayers(const QList<QImage>& images, const QBitmap& newMask = QBitmap());
    // Makes `change` to every layer as replaceLayers() would with the
    // changed pixels, the step keeping the change instead of the old pixels
    // (whose memory goes back to the pool): undo makes its inverse. False,
    // and the picture unchanged, when the memory for the change cannot be had.
    bool replaceLayers(const ExactChange& change, const QBitmap& newMask = QBitmap());

signals:
    // The pixels of `rect` of image() changed (by an edit, undo or redo, or
    // a change of the stack).
    void imageChanged(const QRect& rect);
    // The layers changed, other than in their pixels: added, removed, moved,
    // other properties, another one active.
    void layersChanged();
    // The picture took another size (replaceImage(), undo, redo); the
    // selection was set just before: the one replaceImage() was given (or
    // none), or the one undo or redo brought back.
    void sizeChanged(const QSize& size);
    // The selection changed, or the floating piece that shows in it.
    void selectionChanged();
    // The changed flag took `value`.
    void changedFlagChanged(bool value);
    void fileNameChanged(const QString& fileName);

private:
    friend class Canvas;
    friend class DocumentEdit;

    // The step-by-step form of an edit, for the canvas's older interface:
    // open a step (the whole picture, or `rect`), declare more of it, write
    // through the image and mask references, then say what was written.
    bool undoSnapshot();
    bool undoSnapshot(const QRect& rect);
    bool aboutToChange(const QRect& rect);
    QImage& writableImage() { return stack.image(stack.active()); }
    QBitmap& writableMask() { return selection.bits(); }
    void maskWritten();

    // Paints `result` at (0, 0) on the picture with `mode` (source-over, or
    // source: the result replaces the pixels, alpha too), clipped to the
    // selection, within the open step. Given a result of the picture's size
    // to keep, with no selection and nothing saved yet by the open step, the
    // result becomes the picture and the step keeps the old one whole.
    bool applyResult(const QImage& result, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    bool applyResult(QImage&& result, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    // Makes `change` to the whole picture within the open step, which has
    // saved nothing, the step keeping the change (DocumentEdit::applyChange()).
    bool applyChange(const ExactChange& change);
    // Paints into `region` (clipped to the picture) with one painter clipped
    // to it and to the selection, after declaring each of its rectangles to
    // the open step.
    bool paint(const QRegion& region, const std::function<void(QPainter&)>& draw);
    void endEdit();

    void updateChangedFlag();
    // After undo or redo swapped in a picture or stack; `before` is the size
    // the picture had, `maskBefore` the mask's cache key.
    void imageSwapped(const QSize& before, qint64 maskBefore);
    // Brings the composite up to date in `rect` (whole when its size or need
    // changed).
    void recompose(const QRect& rect) { stack.recompose(rect); }
    // recompose(), then says that `rect` of image() changed.
    void pixelsChanged(const QRect& rect);
    // A stack step of `changes` (see History::change()), after fixing a
    // floating piece; then the composite and the signals follow. False when
    // the piece cannot be fixed.
    bool changeStack(std::vector<StackChange>&& changes, int newActive);
    // changeStack() for changes that may give the picture another size, with
    // `newMask` as the selection (see replaceLayers()).
    bool replaceStack(std::vector<StackChange>&& changes, int newActive, const QBitmap& newMask);
    void selectPiece();
    void endFloating();

    LayerStack stack;
    const QUuid identity = QUuid::createUuid();
    Selection selection;
    FloatingPiece piece;
    History history;
    QString name;
    bool changed = false;
    bool started = false;
    // The number of the newest edit(): only that one may write or end its step.
    quint64 editSerial = 0;
};
