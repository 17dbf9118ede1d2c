#include "layerstack.h"

#include <utility>

LayerStack::LayerStack(QList<Layer> layers, int active)
    : list(std::move(layers))
    , current(active)
{
}

void LayerStack::apply(std::vector<StackChange>& changes, int* active)
{
    for (StackChange& change : changes)
        change.apply(list);
    std::swap(current, *active);
}

void LayerStack::revert(std::vector<StackChange>& changes, int* active)
{
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        change->apply(list);
    std::swap(current, *active);
}
