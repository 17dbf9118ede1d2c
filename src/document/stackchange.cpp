/*
 * Carries one edit of a layer stack as an exchange: the factories only record indexes and new
 * data, and apply() trades them for what the stack has. What comes out stays in the object, so the
 * next apply() must find the stack as the last one left it.
 */
#include "stackchange.h"

#include <utility>

StackChange::StackChange(Kind kind, int index, int other)
    : kind(kind)
    , index(index)
    , other(other)
{
}

StackChange StackChange::insert(int index, Layer layer)
{
    StackChange change(Kind::InsertOrRemove, index);
    change.held = std::move(layer);
    change.holds = true;
    return change;
}

StackChange StackChange::remove(int index)
{
    return StackChange(Kind::InsertOrRemove, index);
}

StackChange StackChange::move(int from, int to)
{
    return StackChange(Kind::Move, from, to);
}

StackChange StackChange::properties(int index, const Layer& properties)
{
    StackChange change(Kind::Properties, index);
    change.held.name = properties.name;
    change.held.visible = properties.visible;
    change.held.opacity = properties.opacity;
    change.held.blendMode = properties.blendMode;
    return change;
}

StackChange StackChange::pixels(int index, QImage image)
{
    StackChange change(Kind::Pixels, index);
    change.held.image = std::move(image);
    return change;
}

StackChange StackChange::everyLayer(const ExactChange& change)
{
    StackChange stackChange(Kind::EveryLayer, 0);
    stackChange.exact = change;
    return stackChange;
}

bool StackChange::apply(QList<Layer>& layers)
{
    switch (kind) {
    case Kind::InsertOrRemove:
        // Inserting leaves a blank Layer in `held`, so the stack alone keeps the pixels. `index`
        // stays the same for both directions and may equal the layer count when inserting on top.
        if (holds)
            layers.insert(index, std::exchange(held, Layer()));
        else
            held = layers.takeAt(index);
        holds = !holds;
        break;
    case Kind::Move:
        layers.move(index, other);
        // A move from 2 to 0 becomes a move from 0 to 2, which is its reverse.
        std::swap(index, other);
        break;
    case Kind::Properties: {
        Layer& layer = layers[index];
        std::swap(layer.name, held.name);
        std::swap(layer.visible, held.visible);
        std::swap(layer.opacity, held.opacity);
        std::swap(layer.blendMode, held.blendMode);
        break;
    }
    case Kind::Pixels:
        std::swap(layers[index].image, held.image);
        break;
    case Kind::EveryLayer: {
        // Every layer changed first, so that a refusal changes none.
        QList<QImage> changed;
        for (const Layer& layer : std::as_const(layers)) {
            // The copy shares the layer's pixels until one of them is written.
            changed.append(layer.image);
            if (!exact->apply(changed.last()))
                return false;
        }
        for (qsizetype i = 0; i < layers.size(); ++i)
            layers[i].image = std::move(changed[i]);
        // Inverted only after success, so a refused change can be tried again as it is.
        exact = exact->inverse();
        break;
    }
    }
    return true;
}

qint64 StackChange::bytes() const
{
    // An insertion counts its layer's pixels until it is applied, a removal from then on.
    return held.image.isNull() ? 0 : held.image.sizeInBytes();
}
