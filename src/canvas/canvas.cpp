#include "canvas.h"

#include "defaulthistorybudget.h"
#include "edgedetect.h"
#include "roundhalfup.h"
#include "tool.h"

#include <QColorSpace>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtAlgorithms>
#include <QTimer>
#include <QtEndian>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// round_half_up as an int bounded by +-2^29, so that a view zoomed out
// without limit still gives an int, and a rectangle of such a position and
// extent still has an int right edge.
int bounded_round(double d)
{
    const double limit = 1 << 29;
    return int(qBound(-limit, round_half_up(d), limit));
}

// Bits of the last 32-bit word of a 1-bit row of `width` pixels that lie
// inside the row; the padding bits after them are undefined in a QImage.
quint32 tail_bits(int width)
{
    return width % 32 ? (quint32(1) << (width % 32)) - 1 : ~quint32(0);
}

// A bitmap's pixels as Format_MonoLSB, bit value 1 = color1 (shared, no copy
// for the raster pixmaps every platform plug-in uses).
QImage mono_image(const QBitmap& bits)
{
    return bits.toImage().convertToFormat(QImage::Format_MonoLSB);
}

bool has_selected_pixel(const QBitmap& bits)
{
    if (bits.isNull())
        return false;
    const QImage image = mono_image(bits);
    const int words = (image.width() + 31) / 32;
    const quint32 tail = tail_bits(image.width());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int k = 0; k < words - 1; ++k)
            if (qFromLittleEndian<quint32>(row + 4 * k))
                return true;
        if (qFromLittleEndian<quint32>(row + 4 * (words - 1)) & tail)
            return true;
    }
    return false;
}

// For one axis of an unsmoothed, scaled QPainter::drawImage(target, image,
// source) with target == source, mapped to the device by x * scale + offset:
// the image pixel the raster engine's scaled blit writes at every device pixel
// in [0, deviceLength), -1 where it writes nothing. `start` and `length` give
// the drawn source span, `imageLength` the image's extent. This follows the
// blit's own 16.16 fixed-point stepping and edge rounding, so that an overlay
// computed from it lines up with the painted image pixel for pixel.
std::vector<int> blit_axis(int start, int length, double scale, double offset, int deviceLength,
                           int imageLength)
{
    std::vector<int> lut(size_t(std::max(deviceLength, 0)), -1);
    if (length <= 0)
        return lut;
    const double left = start * scale + offset;
    const double extent = ((start + length) * scale + offset) - left;
    const double ratio = length / extent;
    const int step = int(0x00010000 * ratio);
    const int roundedLeft = qRound(left);
    const int roundedExtent = qRound(extent + (left - roundedLeft) / 2);
    const int first = std::max(roundedLeft, 0);
    int count = std::min(roundedLeft + roundedExtent, deviceLength) - first;
    if (count <= 0)
        return lut;
    const quint32 base = quint32(start * 65536.0)
        + quint32(int(std::ceil((first + 0.5 - left) * ratio * 65536)) - 1);
    // The blit drops its last pixel when rounding pushes it past the image.
    if (int((base + quint32(step) * quint32(count - 1)) >> 16) >= imageLength)
        --count;
    int position = int(base);
    for (int i = 0; i < count; ++i, position += step)
        lut[size_t(first + i)] = position >> 16;
    return lut;
}

// Bits [first, first + span) of a 1-bit LSB-first row of `bytes` bytes, span <= 57.
quint64 row_bits(const uchar* row, int bytes, int first, int span)
{
    const int byte = first >> 3;
    quint64 word = 0;
    if (byte + 8 <= bytes) {
        word = qFromLittleEndian<quint64>(row + byte);
    } else {
        for (int i = byte; i < bytes; ++i)
            word |= quint64(row[i]) << (8 * (i - byte));
    }
    return (word >> (first & 7)) & ((quint64(1) << span) - 1);
}

// One 32-pixel word of a widget row and the image columns it shows.
struct ColumnBlock
{
    int word;        // index of the 32-bit word in the widget row
    int first, last; // widget columns in this word that show an image pixel
    int column;      // image column shown at `first`
    int span;        // image columns from the one at `first` to the one at `last`
    bool contiguous; // the columns advance by exactly one per widget pixel
    quint32 bits;    // the word's bits for first..last
};

std::vector<ColumnBlock> column_blocks(const std::vector<int>& columns)
{
    std::vector<ColumnBlock> blocks;
    const int width = int(columns.size());
    for (int word = 0; word * 32 < width; ++word) {
        const int begin = word * 32;
        const int end = std::min(begin + 32, width);
        int first = begin;
        while (first < end && columns[size_t(first)] < 0)
            ++first;
        int last = end - 1;
        while (last >= first && columns[size_t(last)] < 0)
            --last;
        if (first > last)
            continue;
        ColumnBlock block;
        block.word = word;
        block.first = first;
        block.last = last;
        block.column = columns[size_t(first)];
        block.span = columns[size_t(last)] - block.column + 1;
        block.contiguous = block.span == last - first + 1;
        for (int x = first + 1; x <= last && block.contiguous; ++x)
            block.contiguous = columns[size_t(x)] == columns[size_t(x) - 1] + 1;
        const int count = last - first + 1;
        block.bits = (count == 32 ? ~quint32(0) : (quint32(1) << count) - 1) << (first - begin);
        blocks.push_back(block);
    }
    return blocks;
}

// Whether bits [first, first + span) of a 1-bit row are all clear (0), all
// set (1) or mixed (-1).
int uniform_bits(const uchar* row, int bytes, int first, int span)
{
    bool clear = false;
    bool set = false;
    for (int done = 0; done < span; done += 57) {
        const int chunk = std::min(57, span - done);
        const quint64 bits = row_bits(row, bytes, first + done, chunk);
        if (bits == 0)
            clear = true;
        else if (bits == (quint64(1) << chunk) - 1)
            set = true;
        else
            return -1;
        if (clear && set)
            return -1;
    }
    return set ? 1 : 0;
}

// Fills `out` (one widget row of 32-bit words, cleared) from the mask row
// `row`. Words over uniform stretches of the mask take one test; only words
// over an edge of the selection look at every column.
void shown_row(const uchar* row, int bytes, const std::vector<int>& columns,
               const std::vector<ColumnBlock>& blocks, quint32* out)
{
    for (const ColumnBlock& block : blocks) {
        quint32 word = 0;
        if (block.span <= 57) {
            const quint64 source = row_bits(row, bytes, block.column, block.span);
            if (source == 0)
                continue;
            if (source == (quint64(1) << block.span) - 1) {
                word = block.bits;
            } else if (block.contiguous) {
                word = quint32(source << (block.first & 31));
            } else {
                for (int x = block.first; x <= block.last; ++x)
                    word |= quint32((source >> (columns[size_t(x)] - block.column)) & 1) << (x & 31);
            }
        } else {
            const int uniform = uniform_bits(row, bytes, block.column, block.span);
            if (uniform == 0)
                continue;
            if (uniform == 1) {
                word = block.bits;
            } else {
                for (int x = block.first; x <= block.last; ++x) {
                    const int c = columns[size_t(x)];
                    word |= quint32((row[c >> 3] >> (c & 7)) & 1) << (x & 31);
                }
            }
        }
        out[block.word] = word;
    }
}

// The selection as the canvas shows it, in widget pixels: pixel (x, y) is set
// when the mask pixel (columns[x], rows[y]) is selected. Format_MonoLSB,
// bit value 1 = color1.
QImage shown_selection(const QImage& mask, const std::vector<int>& columns,
                       const std::vector<int>& rows)
{
    const int width = int(columns.size());
    const int height = int(rows.size());
    QImage shown(width, height, QImage::Format_MonoLSB);
    shown.setColor(0, QColor(Qt::color0).rgb());
    shown.setColor(1, QColor(Qt::color1).rgb());
    const int words = (width + 31) / 32;
    const std::vector<ColumnBlock> blocks = column_blocks(columns);
    std::vector<quint32> line(static_cast<size_t>(words));
    int builtRow = -1;
    for (int y = 0; y < height; ++y) {
        const int r = rows[size_t(y)];
        if (r != builtRow) {
            std::fill(line.begin(), line.end(), 0);
            if (r >= 0)
                shown_row(mask.constScanLine(r), int(mask.bytesPerLine()), columns, blocks, line.data());
            builtRow = r;
        }
        uchar* out = shown.scanLine(y);
        for (int k = 0; k < words; ++k)
            qToLittleEndian(line[size_t(k)], out + 4 * k);
    }
    return shown;
}

// `view` magnified by `f` about the widget point `pos`, which keeps showing
// the same image point; the height follows the widget's aspect ratio as in
// Canvas::zoom(). `widget` must have an area.
QRectF zoomed_about(const QRectF& view, const QSize& widget, const QPointF& pos, double f)
{
    const double fx = pos.x() / widget.width();
    const double fy = pos.y() / widget.height();
    const QPointF anchor(view.x() + fx * view.width(), view.y() + fy * view.height());
    const double nw = view.width() / f;
    const double nh = nw * widget.height() / widget.width();
    return QRectF(anchor.x() - fx * nw, anchor.y() - fy * nh, nw, nh);
}

} // namespace

Canvas::Canvas(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , img(800, 600, QImage::Format_ARGB32_Premultiplied)
{
    img.fill(0xffffffff);
    setAttribute(Qt::WA_MouseTracking);
}

Canvas::Canvas(const QImage& source, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , img(source.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
    // A new image's resolution does not depend on its size. Setting it copies
    // pixels the caller still holds, even when it is already right; without
    // memory for the copy the image keeps its own resolution rather than
    // becoming null.
    const QImage fresh(1, 1, QImage::Format_ARGB32_Premultiplied);
    if (img.dotsPerMeterX() != fresh.dotsPerMeterX() || img.dotsPerMeterY() != fresh.dotsPerMeterY()) {
        QImage reset = img;
        reset.setDotsPerMeterX(fresh.dotsPerMeterX());
        reset.setDotsPerMeterY(fresh.dotsPerMeterY());
        if (!reset.isNull())
            img = std::move(reset);
    }
    setAttribute(Qt::WA_MouseTracking);
}

Canvas::~Canvas()
{
    // The top tool's deactivation may still call back into the canvas (cursor,
    // repaint), so it runs while every member is alive. The tools underneath
    // were deactivated when they were covered.
    if (Tool* top = tool())
        top->setInactive();
    toolStack.clear();
}

bool Canvas::init()
{
    const QImage pattern(":/data/worm_8.png");
    if (pattern.isNull())
        return false;
    // Converted once so that the ants' texture fill needs no conversion per tick.
    wormImage = pattern.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    wormPhase = 0;
    maskBits = QBitmap(img.size());
    clearMask();
    undoSnapshot(); // without memory for it the history starts empty
    setChanged(false);
    wormTimer = new QTimer(this);
    connect(wormTimer, &QTimer::timeout, this, &Canvas::wormTimeout);
    wormTimer->setInterval(125);
    wormTimer->start();
    return true;
}

QImage& Canvas::image()
{
    return img;
}

const QImage& Canvas::image() const
{
    return img;
}

bool Canvas::isChanged() const
{
    return changed;
}

void Canvas::setChanged(bool value)
{
    if (changed == value)
        return;
    changed = value;
    emit changedFlagChanged(value);
}

// The conversions divide by the widget's size and the view's size; while one
// of them is zero the position along that axis collapses to the view origin
// (or the widget origin) instead of becoming infinite.
QPointF Canvas::widgetToImage(const QPoint& p) const
{
    const double w = width();
    const double h = height();
    return QPointF(w > 0 ? p.x() / w * view.width() + view.x() : view.x(),
                   h > 0 ? p.y() / h * view.height() + view.y() : view.y());
}

QPointF Canvas::widgetToImage(int x, int y) const
{
    return widgetToImage(QPoint(x, y));
}

QPointF Canvas::imageToWidget(const QPoint& p) const
{
    const double w = width();
    const double h = height();
    return QPointF(view.width() != 0 ? w * (p.x() - view.x()) / view.width() : 0.0,
                   view.height() != 0 ? h * (p.y() - view.y()) / view.height() : 0.0);
}

QPointF Canvas::imageToWidget(int x, int y) const
{
    return imageToWidget(QPoint(x, y));
}

double Canvas::screenToImage(double d) const
{
    return img.width() > 0 ? d * view.width() / img.width() : 0.0;
}

QPointF Canvas::center() const
{
    return QPointF(view.x() + view.width() / 2, view.y() + view.height() / 2);
}

QRect Canvas::inverseView() const
{
    const QPointF topLeft = imageToWidget(QPoint(0, 0));
    const QPointF bottomRight = imageToWidget(QPoint(img.width(), img.height()));
    return QRect(QPoint(bounded_round(topLeft.x()), bounded_round(topLeft.y())),
                 QPoint(bounded_round(bottomRight.x()), bounded_round(bottomRight.y())));
}

void Canvas::zoom(double f)
{
    const double cx = view.x() + view.width() * 0.5;
    const double cy = view.y() + view.height() * 0.5;
    const double nw = view.width() / f;
    // The height follows the widget's aspect ratio; a widget without area has
    // none, and the view keeps its own.
    const double nh = width() > 0 && height() > 0 ? nw / (double(width()) / height())
                                                  : view.height() / f;
    const double x = cx - 0.5 * nw;
    const double y = cy - 0.5 * nh;
    view = QRectF(x, y, (cx + 0.5 * nw) - x, (cy + 0.5 * nh) - y);
    viewChanged();
}

void Canvas::translate(const QPointF& d)
{
    view.translate(d);
    viewChanged();
}

void Canvas::translate(double dx, double dy)
{
    view.translate(std::trunc(dx), std::trunc(dy));
    viewChanged();
}

void Canvas::setCenter(const QPointF& c)
{
    view.moveTo(c.x() - view.width() / 2, c.y() - view.height() / 2);
    viewChanged();
}

void Canvas::resetView()
{
    view = QRectF(img.width() / 2 - width() / 2, img.height() / 2 - height() / 2, width(), height());
    viewChanged();
}

void Canvas::updateAll()
{
    maskChanged();
    viewChanged();
}

void Canvas::viewChanged()
{
    updateMousePos();
    edgesDirty = true;
    update();
    emit viewRectChanged();
}

QBitmap& Canvas::mask()
{
    return maskBits;
}

const QBitmap& Canvas::mask() const
{
    return maskBits;
}

// Both derived values are computed on first use after a change of the mask
// (one scan, one region build) and then kept: every repaint and every brush
// dab asks for them.
bool Canvas::isMaskEmpty() const
{
    if (!maskStateKnown) {
        maskEmpty = !has_selected_pixel(maskBits);
        maskStateKnown = true;
    }
    return maskEmpty;
}

const QRegion& Canvas::maskRegion() const
{
    if (!maskRegionKnown) {
        maskRegionCache = isMaskEmpty() ? QRegion() : QRegion(maskBits);
        maskRegionKnown = true;
    }
    return maskRegionCache;
}

void Canvas::maskChanged()
{
    maskStateKnown = false;
    maskRegionKnown = false;
    edgesDirty = true;
}

void Canvas::clearMask()
{
    maskBits.fill(Qt::color0);
    maskChanged();
    update();
}

void Canvas::invertMask()
{
    // Without memory for the copies the selection stays as it was.
    if (!maskBits.isNull()) {
        QImage bits = maskBits.toImage();
        if (!bits.isNull()) {
            bits.invertPixels();
            const QBitmap inverted = QBitmap::fromImage(std::move(bits));
            if (!inverted.isNull())
                maskBits = inverted;
        }
    }
    maskChanged();
    update();
}

void Canvas::updateMaskStuff()
{
    maskChanged();
    update();
}

void Canvas::clipToSelection(QPainter* painter) const
{
    if (!isMaskEmpty())
        painter->setClipRegion(maskRegion(), Qt::ReplaceClip);
}

void Canvas::applyImageWithMask(const QImage& result)
{
    QPainter painter(&img);
    clipToSelection(&painter);
    painter.drawImage(0, 0, result);
    painter.end();
    update();
}

namespace {

// Negative: default_history_budget().
qint64 historyBudgetOverride = -1;

qint64 history_bytes(const QList<QImage>& list)
{
    qint64 bytes = 0;
    for (const QImage& snapshot : list)
        bytes += snapshot.sizeInBytes();
    return bytes;
}

// Whether `old`, about to leave the history, can take a copy of `image`
// in place: same geometry and text, and pixels nobody else holds.
bool can_take_copy(const QImage& old, const QImage& image)
{
    return old.size() == image.size() && old.format() == image.format()
        && old.bytesPerLine() == image.bytesPerLine() && old.isDetached() && old.text() == image.text();
}

} // namespace

void Canvas::setHistoryBudget(qint64 bytes)
{
    historyBudgetOverride = bytes;
}

qint64 Canvas::historyBudget()
{
    return historyBudgetOverride >= 0 ? historyBudgetOverride : default_history_budget();
}

QString Canvas::lowMemoryMessage()
{
    return tr("Not enough memory for this edit");
}

// Nothing is changed until the one allocation the snapshot may need has
// succeeded, so a refused snapshot leaves the history and the image as they
// were.
bool Canvas::undoSnapshot()
{
    // The snapshot pushes out the whole redo list and, from the front of the
    // undo list, what is beyond 19 entries or over the byte budget.
    const qint64 budget = historyBudget();
    qint64 total = img.sizeInBytes() + history_bytes(undoList);
    qsizetype dropped = 0;
    while (dropped < undoList.size() && (undoList.size() - dropped > 19 || total > budget))
        total -= undoList[dropped++].sizeInBytes();

    // A snapshot that leaves the history gives its pixel buffer to the new
    // copy when it can: one copy into memory already mapped instead of a
    // fresh allocation of the image's size.
    QImage* spare = nullptr;
    for (qsizetype i = 0; i < dropped && !spare; ++i)
        if (can_take_copy(undoList[i], img))
            spare = &undoList[i];
    for (qsizetype i = 0; i < redoList.size() && !spare; ++i)
        if (can_take_copy(redoList[i], img))
            spare = &redoList[i];

    QImage copy;
    if (spare) {
        copy = std::move(*spare);
        std::memcpy(copy.bits(), img.constBits(), size_t(img.sizeInBytes()));
        copy.setDotsPerMeterX(img.dotsPerMeterX());
        copy.setDotsPerMeterY(img.dotsPerMeterY());
        copy.setOffset(img.offset());
        copy.setDevicePixelRatio(img.devicePixelRatio());
        copy.setColorSpace(img.colorSpace());
    } else {
        copy = img.copy();
        if (copy.isNull())
            return false;
    }

    undoList.remove(0, dropped);
    redoList.clear();
    if (img.isDetached()) {
        undoList.append(std::move(copy));
    } else {
        // Shared with another holder: the snapshot keeps the shared pixels and
        // the canvas works on the copy, so that painting has nothing left to
        // detach (a detach that fails would leave a null image).
        undoList.append(img);
        img = std::move(copy);
    }
    setChanged(true);
    return true;
}

// The current image goes to the other list as a shared copy before the
// snapshot is taken off its list, so that a failure to grow the list leaves
// both lists and the image as they were; once the snapshot has replaced it,
// the entry holds its pixels alone.
void Canvas::undo()
{
    if (undoList.isEmpty())
        return;
    redoList.append(img);
    img = undoList.takeLast();
    update();
}

void Canvas::redo()
{
    if (redoList.isEmpty())
        return;
    undoList.append(img);
    img = redoList.takeLast();
    update();
}

void Canvas::pushTool(Tool* t)
{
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
    if (Tool* top = tool()) {
        const QPointF p = widgetToImage(mousePos);
        top->setMousePos(mousePos, p);
        top->mouseMoveEvent(mousePos, p, e->buttons(), e->modifiers());
        update();
    }
    // After the tool, which may have moved the view under the pointer.
    emit pointerMoved(widgetToImage(mousePos));
}

void Canvas::wheelEvent(QWheelEvent* e)
{
    e->accept();
    const QPointF angle = QPointF(e->angleDelta()) / 120.0; // in notches
    if (e->modifiers() & Qt::ControlModifier) {
        if (angle.y() == 0 || width() <= 0 || height() <= 0 || view.width() <= 0)
            return;
        view = zoomed_about(view, size(), e->position(), std::pow(1.5, angle.y()));
        viewChanged();
        return;
    }
    const bool horizontal = e->modifiers() & Qt::ShiftModifier;
    // A touchpad's pixel delta moves the picture with the fingers; a wheel
    // moves the view by the arrow step per notch, backwards for a forward turn.
    QPointF move;
    if (!e->pixelDelta().isNull() && width() > 0 && height() > 0) {
        const QPointF pixels = e->pixelDelta();
        move = QPointF(-pixels.x() * view.width() / width(), -pixels.y() * view.height() / height());
    } else {
        move = -angle * screenToImage(16);
    }
    if (horizontal)
        move = QPointF(move.y(), move.x());
    wheelRemainder += move;
    const QPointF whole(std::trunc(wheelRemainder.x()), std::trunc(wheelRemainder.y()));
    wheelRemainder -= whole;
    translate(whole);
}

void Canvas::keyPressEvent(QKeyEvent* e)
{
    const double step = screenToImage(16);
    const bool control = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        if (control)
            zoom(1.5);
        break;
    case Qt::Key_Minus:
        if (control)
            zoom(2.0 / 3.0);
        break;
    case Qt::Key_0:
        if (control)
            resetView();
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
        return;
    }
    if (Tool* top = tool())
        top->keyReleaseEvent(e->key(), e->text(), e->modifiers());
}

void Canvas::wormTimeout()
{
    wormPhase = (wormPhase + 1) % 8; // only the phase modulo 8 is ever used
    if (!maskBits.isNull())
        update();
}

QRect Canvas::viewWindow() const
{
    return QRect(bounded_round(view.x()), bounded_round(view.y()), bounded_round(view.width()),
                 bounded_round(view.height()));
}

QRect Canvas::visibleSource(const QRect& window) const
{
    return img.rect() & window;
}

// The outline is found in the selection as it appears on the screen: every
// widget pixel takes the mask pixel of the image pixel painted there, which
// blit_axis works out for the same window and source rectangle paintEvent
// uses, then find_edges keeps its inner boundary.
void Canvas::rebuildEdges()
{
    const int w = width();
    const int h = height();
    const QRect window = viewWindow();
    if (isMaskEmpty()) {
        edges = QBitmap(QSize(w, h));
        edges.fill(Qt::color0);
    } else if (w <= 0 || h <= 0 || window.width() <= 0 || window.height() <= 0) {
        edges = QBitmap();
    } else {
        const QRect source = visibleSource(window);
        const double sx = double(w) / window.width();
        const double sy = double(h) / window.height();
        const std::vector<int> columns = blit_axis(source.x(), source.width(), sx,
                                                   0 - window.x() * sx, w, img.width());
        const std::vector<int> rows = blit_axis(source.y(), source.height(), sy,
                                                0 - window.y() * sy, h, img.height());
        edges = find_edges(QBitmap::fromImage(shown_selection(mono_image(maskBits), columns, rows)));
    }
    if (edges.isNull() || isMaskEmpty())
        antsImage = QImage(); // nothing to draw: no need to keep the memory
    antsImagePhase = -1;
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
    outline();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::gray);
    const QRect window = viewWindow();
    if (width() <= 0 || height() <= 0 || window.width() <= 0 || window.height() <= 0)
        return;
    painter.setWindow(window);
    const QRect source = visibleSource(window);
    if (!source.isEmpty())
        painter.drawImage(QRectF(source), img, QRectF(source));
    if (Tool* top = tool()) {
        painter.save();
        top->paintEvent(&painter);
        painter.restore();
    }
    if (!isMaskEmpty())
        drawAnts(painter);
}

// Widget pixel (x, y) of the outline shows pattern pixel ((x - p) mod 8, y mod 8):
// the tiled pattern, shifted right by the phase, seen through the outline.
// The outline pixels are coloured into a transparent widget-sized image,
// again after every rebuild and on every phase step, and that image is drawn
// over the frame. (A fill with the tiled pattern through a clip of the
// outline's region gives the same pixels, but costs some 15 to 25 ms for a
// large ragged outline on a full-HD widget, on every tick.)
void Canvas::drawAnts(QPainter& painter)
{
    if (edges.isNull())
        return;
    const int phase = wormPhase % 8;
    if (antsImagePhase != phase) {
        if (antsImagePhase < 0 || antsImage.size() != edges.size()) {
            if (antsImage.size() != edges.size())
                antsImage = QImage(edges.size(), QImage::Format_ARGB32_Premultiplied);
            antsImage.fill(0);
        }
        colourAnts(phase);
        antsImagePhase = phase;
    }
    painter.setViewTransformEnabled(false);
    painter.drawImage(0, 0, antsImage);
}

void Canvas::colourAnts(int phase)
{
    const QImage outline = mono_image(edges);
    const int pw = wormImage.width();
    const int ph = wormImage.height();
    const int words = (outline.width() + 31) / 32;
    const quint32 tail = tail_bits(outline.width());
    for (int y = 0; y < outline.height(); ++y) {
        const uchar* bits = outline.constScanLine(y);
        const auto* pattern = reinterpret_cast<const quint32*>(wormImage.constScanLine(y % ph));
        auto* out = reinterpret_cast<quint32*>(antsImage.scanLine(y));
        for (int k = 0; k < words; ++k) {
            quint32 word = qFromLittleEndian<quint32>(bits + 4 * k);
            if (k == words - 1)
                word &= tail;
            while (word) {
                const int x = 32 * k + qCountTrailingZeroBits(word);
                out[x] = pattern[((x - phase) % pw + pw) % pw];
                word &= word - 1;
            }
        }
    }
}

void Canvas::resizeEvent(QResizeEvent* e)
{
    // The first resize has no valid previous size; an axis without extent has
    // no scale to keep.
    const QSize before = e->oldSize();
    const QSize after = e->size();
    double vw = view.width();
    double vh = view.height();
    if (before.width() > 0 && after.width() > 0)
        vw *= double(after.width()) / before.width();
    if (before.height() > 0 && after.height() > 0)
        vh *= double(after.height()) / before.height();
    view.setSize(QSizeF(vw, vh));
    viewChanged();
}
