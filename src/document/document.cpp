#include "document.h"

#include "blendoverinplace.h"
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
    , img(opened_picture(source))
{
}

void Document::start()
{
    if (started)
        return;
    started = true;
    selection.reset(img.size());
    // The first step saves nothing: the picture as opened is the state
    // before it. A shared image is copied, so that it can be painted into;
    // without memory for that the history starts empty.
    if (history.snapshot(img, QRect()))
        history.endStep();
    // The first snapshot is the picture as opened, like the image itself.
    history.markSaved(true);
    updateChangedFlag();
}

Document::~Document()
{
    history.clear();
    img = QImage();
    MemoryPool::instance().release();
}

void Document::setFileName(const QString& fileName)
{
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
    return maskRegion() == QRegion(img.rect()) ? QRect() : bounds;
}

QRect Document::editArea() const
{
    const QRect bounds = selectionBounds();
    return bounds.isEmpty() ? img.rect() : bounds;
}

QRect Document::imagePixelsIn(const QRectF& imageRect) const
{
    return (imageRect & QRectF(img.rect())).toAlignedRect();
}

void Document::maskWritten()
{
    selection.changed();
    emit selectionChanged();
}

void Document::setSelection(const QBitmap& mask)
{
    if (mask.isNull() || mask.size() != img.size())
        selection.reset(img.size());
    else
        selection.bits() = mask;
    maskWritten();
}

void Document::paintSelection(const std::function<void(QPainter&)>& paint)
{
    QPainter painter(&selection.bits());
    paint(painter);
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
    DocumentEdit opened(this, ++editSerial);
    if (!undoSnapshot(rect))
        opened.open = false;
    return opened;
}

bool Document::undoSnapshot()
{
    if (!history.snapshot(img))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::undoSnapshot(const QRect& rect)
{
    if (!history.snapshot(img, rect))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::aboutToChange(const QRect& rect)
{
    if (!history.aboutToChange(img, rect))
        return false;
    updateChangedFlag();
    return true;
}

bool Document::paint(const QRect& rect, const std::function<void(QPainter&)>& draw)
{
    const QRect area = rect & img.rect();
    if (!aboutToChange(area))
        return false;
    if (area.isEmpty())
        return true;
    QPainter painter(&img);
    selection.clip(&painter);
    painter.setClipRect(area, isMaskEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
    draw(painter);
    painter.end();
    emit imageChanged(area);
    return true;
}

bool Document::applyResult(const QImage& result, QPainter::CompositionMode mode)
{
    const QRect area = result.rect() & editArea();
    if (!aboutToChange(area))
        return false;
    QPainter painter(&img);
    selection.clip(&painter);
    painter.setCompositionMode(mode);
    painter.drawImage(0, 0, result);
    painter.end();
    emit imageChanged(area);
    return true;
}

bool Document::applyResult(QImage&& result, QPainter::CompositionMode mode)
{
    if (!selectionBounds().isEmpty() || result.size() != img.size() || result.format() != img.format()
        || !result.isDetached() || !history.canTakeWhole())
        return applyResult(std::as_const(result), mode);
    if (mode == QPainter::CompositionMode_SourceOver)
        blend_over_in_place(result, img);
    copy_image_metadata(img, result);
    history.takeWhole(img, std::move(result));
    emit imageChanged(img.rect());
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
    const QSize before = img.size();
    if (!history.undo(img))
        return;
    updateChangedFlag();
    imageSwapped(before);
}

void Document::redo()
{
    const QSize before = img.size();
    if (!history.redo(img))
        return;
    updateChangedFlag();
    imageSwapped(before);
}

void Document::imageSwapped(const QSize& before)
{
    if (img.size() == before) {
        emit imageChanged(img.rect());
        return;
    }
    // The selection cannot follow the picture to another size.
    selection.reset(img.size());
    maskWritten();
    emit sizeChanged(img.size());
}

bool Document::replaceImage(const QImage& image, const QBitmap& newMask)
{
    if (!fixFloatingPiece())
        return false;
    const QSize before = img.size();
    // The step keeps the old picture whole: nothing is copied.
    history.replace(img, QImage(image));
    updateChangedFlag();
    if (newMask.isNull() || newMask.size() != img.size())
        selection.reset(img.size());
    else
        selection.bits() = newMask;
    maskWritten();
    if (img.size() != before)
        emit sizeChanged(img.size());
    else
        emit imageChanged(img.rect());
    return true;
}

void Document::floatPiece(const QImage& image, const QPoint& topLeft)
{
    fixFloatingPiece();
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
    select_floating_piece(selection, piece, img.size());
    maskWritten();
}

bool Document::fixFloatingPiece()
{
    if (!piece.isFloating())
        return true;
    const QRect area = piece.rect() & img.rect();
    const bool fixed = undoSnapshot(piece.rect());
    if (fixed) {
        paint_floating_piece(img, piece);
        piece.end(); // the piece's rectangle stays selected
        emit imageChanged(area);
    } else {
        endFloating();
    }
    return fixed;
}

void Document::dropFloatingPiece()
{
    if (piece.isFloating())
        endFloating();
}

void Document::endFloating()
{
    selection.bits() = piece.end();
    maskWritten();
}
