#include "filterregistry.h"

#include "bumpfilter.h"
#include "invertfilter.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"

namespace {

template <class SomeFilter>
Filter* create(QObject* parent)
{
    return new SomeFilter(parent);
}

} // namespace

const std::vector<FilterRegistry::Entry>& FilterRegistry::entries()
{
    static const std::vector<Entry> filters = {
        {create<InvertFilter>, "Ctrl+I"},
        {create<MorlelateFilter>, nullptr},
        {create<MorlifyFilter>, nullptr},
        {create<BumpFilter>, nullptr},
        {create<MorlonimateFilter>, nullptr},
    };
    return filters;
}
