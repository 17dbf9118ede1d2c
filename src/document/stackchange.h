#pragma once

#include "exactchange.h"
#include "layer.h"

#include <QImage>
#include <QList>

#include <optional>

// One change of a stack of layers (bottom first) that undoes itself: apply()
// makes the change and keeps what it replaced, so applying it again brings
// the stack back, and once more makes the change again. A history step is a
// list of them, applied in order to redo and in reverse to undo.
//
// A change holds no pixels the stack still holds, except a duplicate's until
// either is written (QImage shares them): what it keeps is a layer taken out,
// or the pixels another image took the place of; a change of every layer by
// an ExactChange keeps no pixels at all.
class StackChange
{
public:
    // Puts `layer` into the stack at `index` (0 is the bottom).
    static StackChange insert(int index, Layer layer);
    // Takes the layer at `index` out of the stack.
    static StackChange remove(int index);
    // Moves the layer at `from` to `to`, the others closing up.
    static StackChange move(int from, int to);
    // Gives the layer at `index` the name, visibility, opacity and blend mode
    // of `properties`; its pixels are not used.
    static StackChange properties(int index, const Layer& properties);
    // Makes `image` (of any size) the pixels of the layer at `index`.
    static StackChange pixels(int index, QImage image);
    // Makes `change` to the pixels of every layer; applied again, its inverse.
    static StackChange everyLayer(const ExactChange& change);

    // Makes the change on `layers`, which must have the layer(s) it names,
    // and keeps the other side. False, and `layers` as they were, when the
    // memory for it cannot be had; only everyLayer() needs any.
    bool apply(QList<Layer>& layers);
    // The pixel memory the change holds.
    qint64 bytes() const;

private:
    enum class Kind { InsertOrRemove, Move, Properties, Pixels, EveryLayer };
    StackChange(Kind kind, int index, int other = 0);

    Kind kind;
    int index;
    // Move: the destination.
    int other;
    // InsertOrRemove: whether `held` is out of the stack, to be inserted.
    bool holds = false;
    Layer held;
    // EveryLayer: the change the next apply() makes.
    std::optional<ExactChange> exact;
};
