#include "layerstack.h"

#include "compositeinbands.h"

#include <utility>

namespace {

// Whether `layer` alone shows as its own pixels.
bool shows_as_itself(const Layer& layer)
{
    return layer.visible && layer.opacity >= 1.0 && layer.blendMode == BlendMode::Normal;
}

} // namespace

LayerStack::LayerStack(QList<Layer> layers, int active)
    : list(std::move(layers))
    , current(active)
{
}

bool LayerStack::apply(std::vector<StackChange>& changes, int* active)
{
    for (StackChange& change : changes)
        if (!change.apply(list))
            return false;
    std::swap(current, *active);
    return true;
}

bool LayerStack::revert(std::vector<StackChange>& changes, int* active)
{
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        if (!change->apply(list))
            return false;
    std::swap(current, *active);
    return true;
}

bool LayerStack::isComposed() const
{
    return list.size() > 1 || !shows_as_itself(list.constFirst());
}

void LayerStack::recompose(const QRect& rect)
{
    if (!isComposed()) {
        composite = QImage();
    } else if (composite.size() != size()) {
        composite = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        composite_in_bands(list, composite.rect(), &composite);
    } else {
        // A write access, which gives the composite a new cache key: views
        // that keep a frame of the picture tell it changed by that.
        composite.bits();
        composite_in_bands(list, rect & composite.rect(), &composite);
    }
}

void LayerStack::release()
{
    list.clear();
    composite = QImage();
}
