/*
 * Keeps undo and redo by saving a layer's old content before it is written and swapping it back
 * later. A pixel edit opens a step with snapshot() or aboutToChange(), which copy the picture or
 * the touched tiles into pool buffers; takeWhole() and takeChange() complete a step that has saved
 * nothing yet, and change() records a stack step in one call. Buffers for saved pixels are
 * obtained before old steps are dropped, so a refusal loses no step. The saved point is held as
 * positions in the undo list, so drop() has to shift it when the oldest steps go.
 */
#include "history.h"

#include "copyimagemetadata.h"
#include "defaulthistorybudget.h"
#include "memorypool.h"

#include <algorithm>
#include <cstring>

namespace {

// Negative: default_history_budget().
qint64 budgetOverride = -1;

// Tiles hold 4 bytes per pixel, so a row takes 64 * 4 = 256 bytes and a tile 64 * 256 = 16384.
constexpr qsizetype tileRowBytes = History::tileEdge * 4;
static_assert(History::tileEdge * tileRowBytes == MemoryPool::tileBytes, "a tile fills one pool buffer");

int tiles_across(const QSize& size)
{
    // Rounds up so that a partial last column still gets a tile: a width of 130 gives (130 + 63) /
    // 64 = 3.
    return (size.width() + History::tileEdge - 1) / History::tileEdge;
}

int tile_count(const QSize& size)
{
    return tiles_across(size) * ((size.height() + History::tileEdge - 1) / History::tileEdge);
}

// The picture pixels of tile `index`, clipped to the picture.
QRect tile_rect(int index, const QSize& size)
{
    const int across = tiles_across(size);
    // In a 130 x 100 picture, 3 tiles across, index 4 is column 1, row 1: it starts at (64, 64)
    // and is clipped to 64 x 36 pixels.
    const QRect tile((index % across) * History::tileEdge, (index / across) * History::tileEdge, History::tileEdge,
                     History::tileEdge);
    return tile & QRect(QPoint(0, 0), size);
}

// Calls `visit(index)` for every tile that `rect` (clipped to the picture) reaches.
template<typename Visit>
void for_each_tile(const QRect& rect, const QSize& size, Visit visit)
{
    // Clipping first keeps the indexes inside the tile grid. QRect's right and bottom are
    // inclusive, hence the <= in the loops: a rectangle over columns 60 to 70 reaches tiles 0 and
    // 1.
    const QRect clipped = rect & QRect(QPoint(0, 0), size);
    if (clipped.isEmpty())
        return;
    const int across = tiles_across(size);
    for (int ty = clipped.top() / History::tileEdge; ty <= clipped.bottom() / History::tileEdge; ++ty)
        for (int tx = clipped.left() / History::tileEdge; tx <= clipped.right() / History::tileEdge; ++tx)
            visit(ty * across + tx);
}

// A copy of `image` on a pool buffer; null when the memory cannot be had.
QImage pooled_copy(const QImage& image)
{
    QImage copy = MemoryPool::instance().takeImage(image.size(), image.format());
    if (copy.isNull())
        return copy;
    const size_t rowBytes = size_t(image.bytesPerLine());
    // The two strides can differ; rows are then copied one by one, up to the shorter stride, so
    // that neither buffer is overrun.
    if (copy.bytesPerLine() == image.bytesPerLine()) {
        std::memcpy(copy.bits(), image.constBits(), size_t(image.sizeInBytes()));
    } else {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(copy.scanLine(y), image.constScanLine(y), std::min(rowBytes, size_t(copy.bytesPerLine())));
    }
    copy_image_metadata(image, copy);
    return copy;
}

// Gives `image` pixels nobody else holds, so that writing into it cannot
// fail; false, and `image` as it was, when the copy cannot be had.
bool make_unshared(QImage& image)
{
    // Writing through scanLine() makes QImage copy shared pixels itself, so the copy is made here,
    // where a lack of memory can still be returned as false.
    if (image.isDetached())
        return true;
    QImage copy = pooled_copy(image);
    if (copy.isNull())
        return false;
    image = std::move(copy);
    return true;
}

} // namespace

History::Step::Step(Step&& other) noexcept
    : layer(other.layer)
    , size(other.size)
    , whole(std::move(other.whole))
    , change(other.change)
    , tiles(std::move(other.tiles))
    , changes(std::move(other.changes))
    , active(other.active)
    , selection(std::move(other.selection))
    , keepsSelection(other.keepsSelection)
{
    // Tiles are raw pointers that the destructor gives back, so the moved-from step must list
    // none, or the pool would get each buffer twice.
    other.tiles.clear();
}

History::Step& History::Step::operator=(Step&& other) noexcept
{
    if (this != &other) {
        // The buffers this step owns go back before its list is overwritten, as nothing else
        // points to them.
        for (const Tile& tile : tiles)
            MemoryPool::instance().giveTile(tile.pixels);
        layer = other.layer;
        size = other.size;
        whole = std::move(other.whole);
        change = other.change;
        tiles = std::move(other.tiles);
        other.tiles.clear();
        changes = std::move(other.changes);
        active = other.active;
        selection = std::move(other.selection);
        keepsSelection = other.keepsSelection;
    }
    return *this;
}

History::Step::~Step()
{
    for (const Tile& tile : tiles)
        MemoryPool::instance().giveTile(tile.pixels);
}

qint64 History::Step::bytes() const
{
    // A tile cut by the picture's edge counts as a full buffer: the 6 tiles of a 130 x 100 picture
    // count 6 * 16384 = 98304 bytes. An ExactChange and a kept selection are not counted.
    qint64 total = (whole.isNull() ? 0 : whole.sizeInBytes()) + qint64(tiles.size()) * MemoryPool::tileBytes;
    for (const StackChange& change : changes)
        total += change.bytes();
    return total;
}

bool History::Step::swap(LayerStack& stack, QBitmap* otherSelection, bool undoing)
{
    if (!changes.empty()) {
        // Only a change of every layer can be refused, and it is its step's
        // only change: a refusal leaves the stack as it was.
        if (!(undoing ? stack.revert(changes, &active) : stack.apply(changes, &active)))
            return false;
        if (keepsSelection && otherSelection)
            std::swap(*otherSelection, selection);
        return true;
    }
    QImage& image = stack.image(layer);
    if (!whole.isNull()) {
        // Swapping the image objects copies no pixels, and needs no size check because the picture
        // is replaced as a whole.
        std::swap(image, whole);
        return true;
    }
    // Tile indexes mean something only on the grid of the size they were taken from.
    if (image.size() != size)
        return false;
    if (change) {
        if (!change->apply(image))
            return false;
        // The inverse now leads back to the other side, and the size follows the image because a
        // change may alter it; the next swap checks against it.
        change = change->inverse();
        size = image.size();
        return true;
    }
    // One row on the call stack is all the room the exchange needs, so swapping tiles takes no
    // buffer from the pool.
    uchar row[tileRowBytes];
    for (const Tile& tile : tiles) {
        const QRect area = tile_rect(tile.index, size);
        const size_t bytes = size_t(area.width()) * 4;
        for (int y = 0; y < area.height(); ++y) {
            uchar* pixels = image.scanLine(area.top() + y) + area.left() * 4;
            uchar* saved = tile.pixels + y * tileRowBytes;
            std::memcpy(row, pixels, bytes);
            std::memcpy(pixels, saved, bytes);
            std::memcpy(saved, row, bytes);
        }
    }
    return true;
}

void History::setBudget(qint64 bytes)
{
    budgetOverride = bytes;
}

qint64 History::budget()
{
    // Zero is a valid override: every older step is then over budget as soon as anything holds
    // bytes.
    return budgetOverride >= 0 ? budgetOverride : default_history_budget();
}

qint64 History::bytes() const
{
    qint64 total = 0;
    for (const auto* list : {&undoList, &redoList})
        for (const Step& step : *list)
            total += step.bytes();
    return total;
}

qsizetype History::stepsToDrop(qint64 extra, bool opening) const
{
    const qint64 limit = budget();
    qint64 total = extra;
    for (const Step& step : undoList)
        total += step.bytes();
    const qsizetype count = qsizetype(undoList.size());
    // A step being opened is not in the list yet, so it needs a free place: with 20 steps held,
    // one goes to leave 19. A step already open is the last in the list and is excluded from
    // dropping instead. By bytes, steps of 60 and 30 with 40 extra under a limit of 100 total 130,
    // so the first goes and 70 remain.
    const qsizetype countLimit = opening ? maxSnapshots - 1 : maxSnapshots;
    const qsizetype droppable = opening ? count : count - 1;
    qsizetype dropped = 0;
    while (dropped < droppable && (count - dropped > countLimit || total > limit))
        total -= undoList[size_t(dropped++)].bytes();
    return dropped;
}

void History::drop(qsizetype count, bool opening, const QImage& image)
{
    const bool freed = count > 0 || (opening && !redoList.empty());
    if (opening) {
        // The redo states are about to vanish, so the run is cut at the current state. This must
        // happen before the erase below, which changes current().
        savedLast = std::min(savedLast, current());
        redoList.clear();
    }
    undoList.erase(undoList.begin(), undoList.begin() + count);
    // Remaining states are renumbered from 0. After dropping 2 steps a run of 1 to 3 becomes 0 to
    // 1, while a run of 1 to 1 becomes 0 to -1, which is empty.
    savedFirst = std::max<qsizetype>(savedFirst - count, 0);
    savedLast -= count;
    // What the dropped steps gave back waits for the next edits, up to two
    // pictures' worth; the rest goes back to the system.
    if (freed)
        MemoryPool::instance().release(2 * image.sizeInBytes());
}

bool History::saveTiles(Step& step, const QImage& image, const QRect& rect)
{
    std::vector<Tile> added;
    bool complete = true;
    for_each_tile(rect, image.size(), [&](int index) {
        // The visitor cannot stop the loop, so after a failed buffer the remaining tiles are
        // skipped here.
        if (!complete || openSaved[size_t(index)])
            return;
        uchar* pixels = MemoryPool::instance().takeTile();
        if (!pixels) {
            complete = false;
            return;
        }
        added.push_back({index, pixels});
        const QRect area = tile_rect(index, image.size());
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(pixels + y * tileRowBytes, image.constScanLine(area.top() + y) + area.left() * 4,
                        size_t(area.width()) * 4);
    });
    if (!complete) {
        for (const Tile& tile : added)
            MemoryPool::instance().giveTile(tile.pixels);
        return false;
    }
    // Tiles are marked as saved only once all buffers were had; marking them earlier would let a
    // later call skip tiles the step does not hold.
    for (const Tile& tile : added)
        openSaved[size_t(tile.index)] = true;
    step.tiles.insert(step.tiles.end(), added.begin(), added.end());
    return true;
}

bool History::snapshot(LayerStack& stack)
{
    const int layer = stack.active();
    QImage& image = stack.image(layer);
    // The copy comes before drop(), so that a failure leaves both lists untouched.
    QImage copy = pooled_copy(image);
    if (copy.isNull())
        return false;
    drop(stepsToDrop(copy.sizeInBytes(), true), true, image);
    Step step;
    step.layer = layer;
    step.size = image.size();
    if (image.isDetached()) {
        step.whole = std::move(copy);
    } else {
        step.whole = image;
        image = std::move(copy);
    }
    undoList.push_back(std::move(step));
    open = true;
    prepareNextWhole(image);
    return true;
}

bool History::snapshot(LayerStack& stack, const QRect& rect)
{
    const int layer = stack.active();
    QImage& image = stack.image(layer);
    if (!make_unshared(image))
        return false;
    std::vector<bool> previous(size_t(tile_count(image.size())), false);
    // The previous flags are set aside, not discarded: if saving fails, the step that was open
    // stays open and needs them back.
    openSaved.swap(previous);
    Step step;
    step.layer = layer;
    step.size = image.size();
    if (!saveTiles(step, image, rect)) {
        openSaved.swap(previous);
        return false;
    }
    drop(stepsToDrop(step.bytes(), true), true, image);
    undoList.push_back(std::move(step));
    open = true;
    return true;
}

bool History::aboutToChange(LayerStack& stack, const QRect& rect)
{
    const int layer = stack.active();
    QImage& image = stack.image(layer);
    // The saved flags describe one layer at one size, so any mismatch needs a new step. Testing
    // `open` first also keeps back() off an empty list.
    if (!open || undoList.back().layer != layer || undoList.back().size != image.size()) {
        endStep();
        return snapshot(stack, rect);
    }
    Step& step = undoList.back();
    if (!step.whole.isNull())
        return true;
    if (!make_unshared(image))
        return false;
    // Only tiles not saved yet cost memory: a rectangle over 4 tiles, 1 of them saved, adds 3 *
    // 16384 = 49152 bytes.
    qint64 extra = 0;
    for_each_tile(rect, image.size(), [&](int index) {
        if (!openSaved[size_t(index)])
            extra += MemoryPool::tileBytes;
    });
    if (extra == 0)
        return true;
    // The count is taken before saving, while the step's own bytes exclude the new tiles, or they
    // would count twice. The dropping waits until after saveTiles(), because erasing the oldest
    // steps shifts the vector and `step` would no longer refer to the open one.
    const qsizetype dropped = stepsToDrop(extra, false);
    if (!saveTiles(step, image, rect))
        return false;
    drop(dropped, false, image);
    return true;
}

void History::prepareNextWhole(const QImage& image)
{
    // The next whole step takes its buffer before it drops an older step:
    // unless one of the picture's size is free already, it needs memory the
    // history does not hold yet.
    MemoryPool::instance().prepareSpare(image.size(), image.format());
}

bool History::canTakeWhole() const
{
    return open && undoList.back().whole.isNull() && undoList.back().tiles.empty();
}

void History::takeWhole(LayerStack& stack, QImage&& next)
{
    Step& step = undoList.back();
    QImage& image = stack.image(step.layer);
    step.size = image.size();
    step.whole = std::move(image);
    image = std::move(next);
    // No extra bytes are passed, because the step is already in the list and its total includes
    // the whole image.
    drop(stepsToDrop(0, false), false, image);
    prepareNextWhole(image);
}

bool History::takeChange(LayerStack& stack, const ExactChange& change)
{
    Step& step = undoList.back();
    QImage& image = stack.image(step.layer);
    if (!change.apply(image))
        return false;
    // The size is read after the change, as undo compares it with the changed image: turning 300 x
    // 200 into 200 x 300 records 200 x 300.
    step.size = image.size();
    step.change = change.inverse();
    endStep();
    return true;
}

bool History::change(LayerStack& stack, std::vector<StackChange>&& changes, int newActive,
                     const QBitmap* selection)
{
    endStep();
    Step step;
    step.changes = std::move(changes);
    step.active = newActive;
    // The edit itself is made by the same swap that redo uses, which leaves the step holding the
    // other side. The step is recorded only if this succeeds.
    if (!step.swap(stack, nullptr, false))
        return false;
    if (selection) {
        step.selection = *selection;
        step.keepsSelection = true;
    }
    drop(stepsToDrop(step.bytes(), true), true, stack.at(0).image);
    undoList.push_back(std::move(step));
    return true;
}

void History::endStep()
{
    open = false;
}

void History::clear()
{
    undoList.clear();
    redoList.clear();
    open = false;
    // State numbers start again from 0, so an old saved run could otherwise match an unrelated
    // state.
    forgetSaved();
}

void History::markSaved(bool previousToo)
{
    savedLast = current();
    // With 5 undo steps the image is state 5, and `previousToo` makes the run 4 to 5. An empty
    // undo list has no older state to include.
    savedFirst = previousToo && !undoList.empty() ? savedLast - 1 : savedLast;
}

void History::forgetSaved()
{
    savedFirst = 0;
    savedLast = -1;
}

bool History::isAtSaved() const
{
    return savedFirst <= current() && current() <= savedLast;
}

// Closes the open step even when there is nothing to swap: what follows an
// undo or redo is a new edit. The step moves to the other list once its
// content has been swapped in, so a refusal (no memory to unshare the image)
// leaves both lists as they were.
bool History::swapNewest(std::vector<Step>& from, std::vector<Step>& to, LayerStack& stack, QBitmap* selection,
                         bool undoing)
{
    endStep();
    if (from.empty())
        return false;
    Step& step = from.back();
    // Only tiles are written into the layer's existing pixels here; a whole image is exchanged,
    // and the other kinds report their own refusals through swap().
    const bool tiled = step.changes.empty() && step.whole.isNull() && !step.change;
    if ((tiled && !make_unshared(stack.image(step.layer))) || !step.swap(stack, selection, undoing))
        return false;
    // Moving the step empties its tile list, so pop_back() destroys a step that owns no buffers.
    to.push_back(std::move(step));
    from.pop_back();
    return true;
}

bool History::undo(LayerStack& stack, QBitmap* selection)
{
    // Shortening the undo list is what moves the state index back: from 5 steps to 4, current()
    // goes from 5 to 4. The saved run keeps its numbers, so undoing to it makes isAtSaved() true
    // again.
    return swapNewest(undoList, redoList, stack, selection, true);
}

bool History::redo(LayerStack& stack, QBitmap* selection)
{
    return swapNewest(redoList, undoList, stack, selection, false);
}
