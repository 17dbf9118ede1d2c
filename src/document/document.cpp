/*
 * Edits a layered picture in a fixed order: the history saves the old state first and may refuse,
 * then pixels or the stack are written, the composite is recomposed and signals go out last.
 * In-place edits open a step with edit() and write through paint() or applyResult(), while the
 * undoable layer commands build a list of StackChange for changeStack() or replaceStack(). Those
 * two fix a floating piece before the list is applied. undo() and redo() meet in imageSwapped(),
 * which works out what changed and signals it. The changed flag is not set directly but follows
 * the history's saved point.
 */
#include "document.h"

#include "blendoverinplace.h"
#include "compositeinbands.h"
#include "copyimagemetadata.h"
#include "memorypool.h"
#include "paintfloatingpiece.h"
#include "selectfloatingpiece.h"

#include <QPainter>

namespace {

// `source` as premultiplied ARGB with a new image's resolution, which does
// not depend on its size. Setting it copies pixels the caller still holds,
// even when it is already right; without memory for the copy the image keeps
// its own resolution rather than becoming null.
QImage opened_picture(const QImage& source)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage fresh(1, 1, QImage::Format_ARGB32_Premultiplied);
    if (img.dotsPerMeterX() != fresh.dotsPerMeterX() || img.dotsPerMeterY() != fresh.dotsPerMeterY()) {
        QImage reset = img;
        reset.setDotsPerMeterX(fresh.dotsPerMeterX());
        reset.setDotsPerMeterY(fresh.dotsPerMeterY());
        if (!reset.isNull())
            img = std::move(reset);
    }
    return img;
}

// The one layer of a picture opened from `source`.
QList<Layer> background_layer(const QImage& source)
{
    Layer background;
    background.image = opened_picture(source);
    background.name = Document::tr("Background");
    return {background};
}

QImage blank_picture()
{
    QImage img(800, 600, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xffffffff);
    return img;
}

} // namespace

Document::Document(QObject* parent)
    : Document(blank_picture(), parent)
{
}

Document::Document(const QImage& source, QObject* parent)
    : QObject(parent)
    , stack(background_layer(source), 0)
{
}

Document::Document(const QList<Layer>& layers, QObject* parent)
    : QObject(parent)
    , stack(layers, int(layers.size()) - 1)
{
    // Several layers need a composite of their own, which has to exist before image() is first
    // asked for.
    recompose(QRect(QPoint(0, 0), size()));
}

void Document::start()
{
    if (started)
        return;
    started = true;
    selection.reset(size());
    // The first step saves nothing: the picture as opened is the state
    // before it. A shared image is copied, so that it can be painted into;
    // without memory for that the history starts empty.
    if (history.snapshot(stack, QRect()))
        history.endStep();
    // The first snapshot is the picture as opened, like the image itself.
    history.markSaved(true);
    updateChangedFlag();
    // A whole-picture command is likely soon.
    History::prepareNextWhole(layerImage());
}

Document::~Document()
{
    // Members are destroyed only after this body, so the history and the stack let go of their
    // pixels here; otherwise the pool would be released while they still hold them.
    history.clear();
    stack.release();
    MemoryPool::instance().release();
}

void Document::setFileName(const QString& fileName)
{
    // A null and an empty QString compare equal, so the null test is what lets a change between
    // the two through.
    if (fileName == name && fileName.isNull() == name.isNull())
        return;
    name = fileName;
    emit fileNameChanged(name);
}

void Document::setChanged(bool value)
{
    if (value)
        history.forgetSaved();
    else
        history.markSaved();
    updateChangedFlag();
}

void Document::updateChangedFlag()
{
    // The signal goes out only when the flag flips, so this may be called after any history
    // action.
    const bool value = !history.isAtSaved();
    if (changed == value)
        return;
    changed = value;
    emit changedFlagChanged(value);
}

QRect Document::selectionBounds() const
{
    if (isMaskEmpty())
        return QRect();
    const QRect bounds = maskRegion().boundingRect();
    // The regions are compared, not the boxes: with only the two opposite corner pixels of an 800
    // x 600 picture selected the box is the whole picture, but the selection is not, and the box
    // is returned.
    return maskRegion() == QRegion(QRect(QPoint(0, 0), size())) ? QRect() : bounds;
}

QRect Document::editArea() const
{
    const QRect bounds = selectionBounds();
    return bounds.isEmpty() ? QRect(QPoint(0, 0), size()) : bounds;
}

QRect Document::imagePixelsIn(const QRectF& imageRect) const
{
    // toAlignedRect() rounds outward, so a pixel touched in part counts: x from 10.4 to 12.6 gives
    // columns 10 to 12.
    return (imageRect & QRectF(QPointF(0, 0), QSizeF(size()))).toAlignedRect();
}

void Document::maskWritten()
{
    // The selection is told before the signal, since slots may ask for maskRegion(), which is kept
    // between changes.
    selection.changed();
    emit selectionChanged();
}

void Document::setSelection(const QBitmap& mask)
{
    selection.set(mask, size());
    maskWritten();
}

void Document::paintSelection(const std::function<void(QPainter&)>& paint)
{
    QPainter painter(&selection.bits());
    paint(painter);
    // The painter has to let go of the mask before slots read it.
    painter.end();
    maskWritten();
}

void Document::selectAll()
{
    selection.bits().fill(Qt::color1);
    maskWritten();
}

void Document::clearSelection()
{
    selection.clear();
    maskWritten();
}

void Document::invertSelection()
{
    selection.invert();
    maskWritten();
}

DocumentEdit Document::edit(const QRect& rect)
{
    // The new number shuts out an older edit even when the snapshot below fails.
    DocumentEdit opened(this, ++editSerial);
    if (!undoSnapshot(rect))
        opened.open = false;
    return opened;
}

bool Document::undoSnapshot()
{
    if (!history.snapshot(stack))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::undoSnapshot(const QRect& rect)
{
    if (!history.snapshot(stack, rect))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::aboutToChange(const QRect& rect)
{
    if (!history.aboutToChange(stack, rect))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::paint(const QRegion& region, const std::function<void(QPainter&)>& draw)
{
    const QRegion area = region & QRect(QPoint(0, 0), size());
    // An empty area is still declared, so that the result reports the state of the open step as it
    // does for a drawing with pixels.
    if (area.isEmpty())
        return aboutToChange(QRect());
    // All rectangles are declared before the painter opens, so a refusal halfway leaves the
    // picture unwritten.
    for (const QRect& rect : area)
        if (!aboutToChange(rect))
            return false;
    QPainter painter(&writableImage());
    selection.clip(&painter);
    // With a selection the painter already has a clip, and replacing it would let the drawing out
    // of the selection; without one there is nothing to intersect.
    painter.setClipRegion(area, isMaskEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
    draw(painter);
    painter.end();
    for (const QRect& rect : area)
        pixelsChanged(rect);
    return true;
}

bool Document::applyResult(const QImage& result, QPainter::CompositionMode mode)
{
    // Only pixels both in the result and within reach of the selection are saved: a 100 x 50
    // result and selection bounds of 60 x 60 at (80, 40) give 20 x 10 at (80, 40).
    const QRect area = result.rect() & editArea();
    if (!aboutToChange(area))
        return false;
    QPainter painter(&writableImage());
    selection.clip(&painter);
    painter.setCompositionMode(mode);
    painter.drawImage(0, 0, result);
    painter.end();
    pixelsChanged(area);
    return true;
}

bool Document::applyResult(QImage&& result, QPainter::CompositionMode mode)
{
    const QImage& layer = layerImage();
    // The result can stand in for the layer only if nothing restricts it to a part, it matches in
    // size and format, and it owns its pixels, as the blend writes into them. canTakeWhole() is
    // asked before blending, because a result already blended could not be painted source-over
    // again by the copying overload.
    if (!selectionBounds().isEmpty() || result.size() != layer.size() || result.format() != layer.format()
        || !result.isDetached() || !history.canTakeWhole())
        return applyResult(std::as_const(result), mode);
    if (mode == QPainter::CompositionMode_SourceOver)
        blend_over_in_place(result, layer);
    // The result takes the layer's place, so it needs the layer's metadata; this reads the old
    // layer and must come before takeWhole() replaces it.
    copy_image_metadata(layer, result);
    history.takeWhole(stack, std::move(result));
    pixelsChanged(QRect(QPoint(0, 0), size()));
    return true;
}

bool Document::applyChange(const ExactChange& change)
{
    // takeChange() does the work and stands last, so the tests before it can refuse without
    // touching the stack.
    if (!selectionBounds().isEmpty() || !history.canTakeWhole() || !history.takeChange(stack, change))
        return false;
    pixelsChanged(QRect(QPoint(0, 0), size()));
    return true;
}

void Document::endEdit()
{
    history.endStep();
}

void Document::undo()
{
    if (piece.isFloating()) {
        dropFloatingPiece();
        return;
    }
    const QSize before = size();
    // The history may swap in another mask; comparing cache keys shows that without comparing
    // bits.
    const qint64 mask = selection.bits().cacheKey();
    if (!history.undo(stack, &selection.bits()))
        return;
    updateChangedFlag();
    imageSwapped(before, mask);
}

void Document::redo()
{
    const QSize before = size();
    const qint64 mask = selection.bits().cacheKey();
    if (!history.redo(stack, &selection.bits()))
        return;
    updateChangedFlag();
    imageSwapped(before, mask);
}

void Document::imageSwapped(const QSize& before, qint64 maskBefore)
{
    recompose(QRect(QPoint(0, 0), size()));
    emit layersChanged();
    // A step of replaceLayers() brings back the selection of its picture;
    // that of any other step stays, unless it no longer fits the picture.
    if (selection.bits().size() != size())
        selection.reset(size());
    if (selection.bits().cacheKey() != maskBefore)
        maskWritten();
    // One of the two signals is sent, not both: a new size already tells views that the pixels are
    // others.
    if (size() == before)
        emit imageChanged(QRect(QPoint(0, 0), size()));
    else
        emit sizeChanged(size());
}

void Document::pixelsChanged(const QRect& rect)
{
    recompose(rect);
    emit imageChanged(rect);
}

bool Document::changeStack(std::vector<StackChange>&& changes, int newActive)
{
    if (!fixFloatingPiece())
        return false;
    if (!history.change(stack, std::move(changes), newActive))
        return false;
    updateChangedFlag();
    emit layersChanged();
    // A stack change can alter the composite anywhere, so the whole picture is recomposed.
    pixelsChanged(QRect(QPoint(0, 0), size()));
    return true;
}

bool Document::replaceStack(std::vector<StackChange>&& changes, int newActive, const QBitmap& newMask)
{
    if (!fixFloatingPiece())
        return false;
    const QSize before = size();
    const int layersBefore = layerCount();
    // The step keeps the old pixels whole (or the change that makes them),
    // and the selection that went with them: nothing is copied.
    if (!history.change(stack, std::move(changes), newActive, &selection.bits()))
        return false;
    updateChangedFlag();
    // The stack has its new size by now, and the mask is checked against that. The history was
    // handed the old selection above, so this must not move before that call.
    selection.set(newMask, size());
    maskWritten();
    // New pixels in the same number of layers are not a change of the layer list.
    if (layerCount() != layersBefore)
        emit layersChanged();
    recompose(QRect(QPoint(0, 0), size()));
    if (size() != before)
        emit sizeChanged(size());
    else
        emit imageChanged(QRect(QPoint(0, 0), size()));
    return true;
}

bool Document::replaceLayers(const QList<QImage>& images, const QBitmap& newMask)
{
    if (images.size() != stack.count())
        return false;
    std::vector<StackChange> changes;
    for (int i = 0; i < images.size(); ++i)
        changes.push_back(StackChange::pixels(i, images[i]));
    return replaceStack(std::move(changes), stack.active(), newMask);
}

bool Document::replaceLayers(const ExactChange& change, const QBitmap& newMask)
{
    std::vector<StackChange> changes;
    changes.push_back(StackChange::everyLayer(change));
    return replaceStack(std::move(changes), stack.active(), newMask);
}

bool Document::replaceImage(const QImage& image, const QBitmap& newMask)
{
    std::vector<StackChange> changes;
    // Removing from the top down keeps the remaining indices valid: three layers give remove 2,
    // remove 1, then new pixels for 0.
    for (int i = layerCount() - 1; i > 0; --i)
        changes.push_back(StackChange::remove(i));
    changes.push_back(StackChange::pixels(0, image));
    return replaceStack(std::move(changes), 0, newMask);
}

void Document::setActiveLayer(int index)
{
    // Choosing the layer that is already active returns here, before an open edit would be closed.
    if (index < 0 || index >= layerCount() || index == stack.active())
        return;
    // What an open edit declared belongs to the layer it started on.
    ++editSerial;
    history.endStep();
    stack.setActive(index);
    emit layersChanged();
}

bool Document::addLayer(const QString& name)
{
    const int active = stack.active();
    Layer layer;
    layer.image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage that gets no memory is null; returning here leaves stack, history and floating
    // piece alone.
    if (layer.image.isNull())
        return false;
    // A new QImage has undefined pixels until it is filled.
    layer.image.fill(Qt::transparent);
    layer.name = name;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::insert(active + 1, std::move(layer)));
    return changeStack(std::move(changes), active + 1);
}

bool Document::addLayer(const QImage& image, const QString& name)
{
    Layer layer;
    layer.image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.image.isNull())
        return false;
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode copies alpha as it is. A 1000 x 400 image in an 800 x 600 picture fills rows 0
    // to 399, loses its columns from 800 on, and leaves the rows below transparent.
    painter.drawImage(0, 0, image);
    painter.end();
    layer.name = name;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::insert(layerCount(), std::move(layer)));
    return changeStack(std::move(changes), layerCount());
}

bool Document::duplicateLayer(const QString& name)
{
    const int active = stack.active();
    // The piece is fixed before the copy is taken; the fix inside changeStack() would come too
    // late for the duplicate to contain it.
    if (!fixFloatingPiece())
        return false;
    Layer copy = stack.at(active);
    copy.name = name;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::insert(active + 1, std::move(copy)));
    return changeStack(std::move(changes), active + 1);
}

bool Document::deleteLayer()
{
    const int active = stack.active();
    if (layerCount() < 2)
        return false;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::remove(active));
    // Deleting layer 2 activates layer 1; deleting layer 0 keeps index 0, where the layer above
    // has moved down.
    return changeStack(std::move(changes), std::max(active - 1, 0));
}

bool Document::mergeLayerDown()
{
    const int active = stack.active();
    if (active == 0 || !fixFloatingPiece())
        return false;
    const Layer& upper = stack.at(active);
    Layer lower = stack.at(active - 1);
    // The lower layer goes in plain, because its own properties stay on the stack and apply to the
    // merged pixels afterwards. An opacity of 0.5 used here as well would count twice and show it
    // at 0.25.
    lower.visible = true;
    lower.opacity = 1.0;
    lower.blendMode = BlendMode::Normal;
    QImage merged(size(), QImage::Format_ARGB32_Premultiplied);
    if (merged.isNull())
        return false;
    composite_in_bands({lower, upper}, merged.rect(), &merged);
    copy_image_metadata(lower.image, merged);
    std::vector<StackChange> changes;
    // The upper layer goes first; removing it leaves the index active - 1 below it unchanged.
    changes.push_back(StackChange::remove(active));
    changes.push_back(StackChange::pixels(active - 1, std::move(merged)));
    return changeStack(std::move(changes), active - 1);
}

bool Document::flatten()
{
    if (!isComposed() || !fixFloatingPiece())
        return false;
    // A deep copy keeps the new layer's pixels apart from the composite the stack holds.
    QImage flat = stack.shown().copy();
    if (flat.isNull())
        return false;
    copy_image_metadata(stack.at(0).image, flat);
    // The bottom layer's opacity and blend mode are already in the composite, so only its name is
    // carried over.
    Layer properties;
    properties.name = stack.at(0).name;
    std::vector<StackChange> changes;
    for (int i = layerCount() - 1; i > 0; --i)
        changes.push_back(StackChange::remove(i));
    changes.push_back(StackChange::pixels(0, std::move(flat)));
    changes.push_back(StackChange::properties(0, properties));
    return changeStack(std::move(changes), 0);
}

bool Document::moveLayer(int by)
{
    const int active = stack.active();
    const int to = active + by;
    if (by == 0 || to < 0 || to >= layerCount())
        return false;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::move(active, to));
    return changeStack(std::move(changes), to);
}

bool Document::setLayerProperties(int index, const Layer& properties)
{
    if (index < 0 || index >= layerCount())
        return false;
    const Layer& layer = stack.at(index);
    // Equal properties stop here, so that closing a dialog without a change adds no undo step.
    if (layer.name == properties.name && layer.visible == properties.visible && layer.opacity == properties.opacity
        && layer.blendMode == properties.blendMode)
        return false;
    std::vector<StackChange> changes;
    changes.push_back(StackChange::properties(index, properties));
    return changeStack(std::move(changes), stack.active());
}

void Document::showLayerProperties(int index, const Layer& properties)
{
    if (index < 0 || index >= layerCount())
        return;
    StackChange change = StackChange::properties(index, properties);
    // The stack is changed directly, past the history, so neither undo steps nor the changed flag
    // are affected.
    stack.apply(change);
    emit layersChanged();
    pixelsChanged(QRect(QPoint(0, 0), size()));
}

void Document::floatPiece(const QImage& image, const QPoint& topLeft)
{
    // The result can be ignored: fixed or dropped, the earlier piece no longer floats.
    fixFloatingPiece();
    // The piece takes the current selection, to hand back if it is dropped, so this must precede
    // selectPiece(), which overwrites the mask.
    piece.start(image, topLeft, selection.bits());
    selectPiece();
}

void Document::moveFloatingPiece(const QPoint& topLeft)
{
    if (!piece.isFloating() || topLeft == piece.topLeft())
        return;
    piece.moveTo(topLeft);
    selectPiece();
}

void Document::selectPiece()
{
    select_floating_piece(selection, piece, size());
    maskWritten();
}

bool Document::fixFloatingPiece()
{
    if (!piece.isFloating())
        return true;
    // The area is taken while the piece still floats, as it is needed after piece.end().
    const QRect area = piece.rect() & QRect(QPoint(0, 0), size());
    const bool fixed = undoSnapshot(piece.rect());
    if (fixed) {
        paint_floating_piece(writableImage(), piece);
        piece.end(); // the piece's rectangle stays selected
        pixelsChanged(area);
    } else {
        endFloating();
    }
    return fixed;
}

void Document::dropFloatingPiece()
{
    // Without this test endFloating() would overwrite the selection although no piece had replaced
    // it.
    if (piece.isFloating())
        endFloating();
}

void Document::endFloating()
{
    selection.bits() = piece.end();
    maskWritten();
}
