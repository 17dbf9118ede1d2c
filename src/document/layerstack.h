#pragma once

#include "layer.h"
#include "stackchange.h"

#include <QImage>
#include <QList>
#include <QSize>

#include <vector>

// The layers of one picture, bottom first, all of one size, which one is
// active (the layer edits write), and what they show: the composite of the
// visible layers, cached when it is not simply the bottom layer's pixels and
// brought up to date by recompose(). Never empty while it holds a picture. The
// history's stack steps change it through apply() and revert(), each of which
// leaves in its changes (and its `active`) what it replaced, so that the other
// call with the same arguments brings the stack back. Held by value by its
// document; no locking, GUI thread.
class LayerStack
{
public:
    // `layers` at least one; `active` indexes one of them.
    LayerStack(QList<Layer> layers, int active);

    const QList<Layer>& layers() const { return list; }
    int count() const { return int(list.size()); }
    const Layer& at(int index) const { return list[index]; }
    // The size of every layer, the picture's.
    QSize size() const { return list.constFirst().image.size(); }
    int active() const { return current; }
    // `index` must be in range.
    void setActive(int index) { current = index; }
    // The pixels of layer `index`, to be written.
    QImage& image(int index) { return list[index].image; }

    // Makes `changes` in order, then layer `*active` the active one; `*active`
    // is left holding the layer that was active before. False, and nothing
    // changed, when a change of every layer (StackChange::everyLayer(), only
    // ever alone) cannot have its memory.
    bool apply(std::vector<StackChange>& changes, int* active);
    // Makes `changes` in reverse order, and swaps the active layer as apply()
    // does: undoes an apply() of the same changes and index.
    bool revert(std::vector<StackChange>& changes, int* active);
    // One change alone; the active layer stays.
    void apply(StackChange& change) { change.apply(list); }

    // Whether the layers show as a composite of their own: more layers than
    // one, or one that is hidden, faded or not Normal.
    bool isComposed() const;
    // What the layers show, as of the last recompose(): the composite, or the
    // one layer's pixels.
    const QImage& shown() const { return isComposed() ? composite : list.constFirst().image; }
    // Brings the composite up to date in `rect` (whole when its size or need
    // changed), after a change of the layers' pixels or of the stack.
    void recompose(const QRect& rect);

    // Lets go of every layer's pixels and of the composite, for a document
    // that is going away; the stack is empty after.
    void release();

private:
    QList<Layer> list;
    int current;
    // The cached shown() while isComposed(), else null.
    QImage composite;
};
