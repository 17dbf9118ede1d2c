/*
 * Complements a picture's colours in a single call to invert_colours(), once the result image has
 * been prepared.
 */
#include "invertfilter.h"

#include "invertcolours.h"

#include <QImage>

namespace {

// The parameter list is empty, so apply() has no settings to read.
const Filter::Description invert = {QT_TRANSLATE_NOOP("Filter", "Morlert"),
                                    "morlert",
                                    {},
                                    nullptr,
                                    true,
                                    Filter::Menu::Filters,
                                    QPainter::CompositionMode_Source,
                                    false,
                                    ExactChange::invertColours()};

} // namespace

InvertFilter::InvertFilter(QObject* parent)
    : Filter(invert, parent)
{
}

InvertFilter::~InvertFilter() = default;

bool InvertFilter::apply(const QImage& source, QImage& result, const FilterSettings&, const ProgressCallback&) const
{
    // The one way to return false: progress is ignored, so the run cannot be cancelled.
    if (!prepareResult(source, result))
        return false;
    invert_colours(source, result);
    return true;
}
