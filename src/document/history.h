#pragma once

#include "exactchange.h"
#include "layerstack.h"
#include "stackchange.h"

#include <QBitmap>
#include <QImage>
#include <QList>
#include <QRect>

#include <optional>
#include <vector>

// The undo and redo lists of one picture, a stack of layers. A pixel step
// keeps only what its edit changed in one layer: the 64 x 64 tiles of the
// layer it touched, as they were, the layer's pixels whole (for a result
// that replaces every pixel), or, for an ExactChange made to the whole layer,
// that change alone. A stack step keeps StackChanges: layers added, removed,
// moved, given other properties or other pixels (a change of size changes
// every layer), or every layer changed by an ExactChange. Undo and redo swap
// a step's content with the stack's, so the step then holds the other side
// of the change; they allocate nothing, except where an ExactChange cannot be
// made in place (a turn, or pixels the layer shares).
// A step also brings back which layer was active on its other side, and a
// stack step that changes the picture's size the selection of its other side.
//
// Every edit opens its step with snapshot() before it writes and declares
// each further write with aboutToChange() (copy-before-write): a step saves a
// tile once, the first time a declared rectangle reaches it. snapshot()
// without a rectangle saves the whole picture, so an edit that declares
// nothing cannot lose pixels. The step stays open for declarations until the
// next snapshot, undo or redo (or endStep()).
//
// Limits: at most maxSnapshots steps in each list, and no more bytes in the
// undo list than budget(), except that the newest step is always kept.
// Tile and picture buffers come from MemoryPool. A call that cannot have the
// memory it needs returns false and changes neither the lists nor the image.
//
// States: the undo steps, oldest first, then the image, then the redo steps,
// newest redo first; undo and redo move the image one state back or forward.
// The saved point is the run of states that match the file as last opened or
// saved; a state dropped from the lists takes its part of the run with it.
class History
{
public:
    // Steps kept in each list.
    static constexpr int maxSnapshots = 20;
    // The edge of a tile in pixels.
    static constexpr int tileEdge = 64;

    History() = default;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // The pixel calls below write the active layer of `stack`, whose index
    // the step keeps.

    // Opens a step holding a copy of the whole of the layer's image; clears
    // the redo list and drops the oldest steps beyond the limits. When the
    // image shares its pixels with another holder the step keeps those and
    // the layer gets the copy, so that painting into it has nothing left to
    // detach.
    bool snapshot(LayerStack& stack);
    // Opens a step that saves the tiles of `rect` (image pixels, clipped to
    // the image; none for an empty one) now.
    bool snapshot(LayerStack& stack, const QRect& rect);
    // Saves the tiles of `rect` the open step has not saved yet; opens a step
    // first when none is open, or the open one is another layer's. Call
    // before writing into `rect`; on false the write must not happen.
    bool aboutToChange(LayerStack& stack, const QRect& rect);
    // Whether the open step has saved nothing yet, so that takeWhole() may
    // complete it.
    bool canTakeWhole() const;
    // Completes the open step, which must pass canTakeWhole(), with the
    // image of its layer whole and makes `next` (of the same size) that
    // layer's image: no pixel is copied.
    void takeWhole(LayerStack& stack, QImage&& next);
    // Completes the open step, which must pass canTakeWhole(), by making
    // `change` to its layer's image, in place where it can
    // (ExactChange::apply()): the step keeps the change, no pixels, and
    // closes. False, and the image as it was, when the memory the change
    // needs cannot be had.
    bool takeChange(LayerStack& stack, const ExactChange& change);
    // One closed stack step: applies `changes` in order to `stack` and makes
    // `newActive` the active layer, keeping the other side. With
    // `selection`, the selection of the stack as it was, the step keeps that
    // too, for undo and redo to bring back. No pixel is copied and no memory
    // is needed, except by a change of every layer (StackChange::everyLayer(),
    // which must be the step's only change); false, and nothing changed, when
    // that memory cannot be had.
    bool change(LayerStack& stack, std::vector<StackChange>&& changes, int newActive,
                const QBitmap* selection = nullptr);
    // Closes the open step: later declarations open a new one.
    void endStep();
    // Has the memory pool make a buffer of `image`'s size ready, off the
    // path of the next whole-picture command, unless one is free already.
    // Whole steps call it themselves.
    static void prepareNextWhole(const QImage& image);

    // Swap the stack with the newest undo (redo) step; false, and nothing
    // changed, when that list is empty. Either way the open step is closed.
    // A stack step also brings back the active layer, and the selection
    // `*selection` when it keeps one.
    bool undo(LayerStack& stack, QBitmap* selection);
    bool redo(LayerStack& stack, QBitmap* selection);
    int undoCount() const { return int(undoList.size()); }
    int redoCount() const { return int(redoList.size()); }
    // The pixel memory the steps of both lists hold.
    qint64 bytes() const;
    // Drops every step (and the saved point), giving their memory back.
    void clear();

    // The image's state is the saved point alone; with `previousToo`, so is
    // the newest undo step's older state (one just opened, nothing changed
    // since).
    void markSaved(bool previousToo = false);
    // No state matches the file.
    void forgetSaved();
    // Whether the image is at the saved point.
    bool isAtSaved() const;

    // The byte budget of every history; negative restores the default,
    // default_history_budget().
    static void setBudget(qint64 bytes);
    static qint64 budget();

private:
    // One saved tile: its index (row-major over the picture's tile grid) and
    // its pixels, tileEdge rows of tileEdge pixels, from MemoryPool.
    struct Tile
    {
        int index;
        uchar* pixels;
    };
    struct Step
    {
        Step() = default;
        Step(Step&& other) noexcept;
        Step& operator=(Step&& other) noexcept;
        ~Step();

        qint64 bytes() const;
        // Swaps the step's content with the stack's, the stack changes in
        // reverse order when `undoing`, and the kept selection with
        // `*selection` (when both are there); false when the layer's size is
        // not the one the tiles were taken from.
        bool swap(LayerStack& stack, QBitmap* selection, bool undoing);

        // A pixel step: the layer and the size of the image the tiles belong to.
        int layer = 0;
        QSize size;
        // When not null: the layer's image on the other side of the step, whole.
        QImage whole;
        // When set: the change that makes the layer's image the other side.
        std::optional<ExactChange> change;
        std::vector<Tile> tiles;
        // A stack step: its changes, in the order they were made, and the
        // active layer of the other side.
        std::vector<StackChange> changes;
        int active = -1;
        // A stack step given a selection: the selection of the other side.
        QBitmap selection;
        bool keepsSelection = false;
    };

    // The image's state index; undo step i is state i.
    qsizetype current() const { return qsizetype(undoList.size()); }
    // How many of the oldest undo steps must go for a new step of `extra`
    // bytes (`opening`: not yet in the list); the newest step always stays.
    qsizetype stepsToDrop(qint64 extra, bool opening) const;
    // Drops the `count` oldest undo steps and, when opening, the redo list.
    void drop(qsizetype count, bool opening, const QImage& image);
    // Copies the tiles of `rect` missing from `step` out of `image`; false,
    // and `step` as it was, when a tile buffer cannot be had.
    bool saveTiles(Step& step, const QImage& image, const QRect& rect);
    bool swapNewest(std::vector<Step>& from, std::vector<Step>& to, LayerStack& stack, QBitmap* selection,
                    bool undoing);

    std::vector<Step> undoList;
    std::vector<Step> redoList;
    // Which tiles the open step (the newest undo step) has saved; meaningful
    // while `open` is set and it keeps tiles.
    std::vector<bool> openSaved;
    bool open = false;
    // The saved point, first and last state inclusive; empty when first > last.
    qsizetype savedFirst = 0;
    qsizetype savedLast = -1;
};
