/*
 * Reduces each colour channel to a few evenly spaced values through a function handed to
 * ChannelTables, which then applies it to the image.
 */
#include "posterizefilter.h"

#include "channeltables.h"

#include <cmath>

namespace {

const Filter::Description posterize = {QT_TRANSLATE_NOOP("Filter", "Posterize"), "posterize",
                                       {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Levels"), "levels", 2,
                                                                 64, 8)},
                                       QT_TRANSLATE_NOOP("Filter", "Posterizing..."), true,
                                       Filter::Menu::Adjustments, QPainter::CompositionMode_Source};

} // namespace

PosterizeFilter::PosterizeFilter(QObject* parent)
    : Filter(posterize, parent)
{
}

PosterizeFilter::~PosterizeFilter() = default;

bool PosterizeFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                            const ProgressCallback& progress) const
{
    // The gaps between levels, one fewer than the levels; at least 2 levels are required, since
    // this is a divisor. With 8 levels, v = 100 gives round(2.75) = 3, then round(3 * 255 / 7) =
    // 109.
    const double steps = settings.integer(0) - 1;
    return ChannelTables([steps](double v) { return std::round(std::round(v * steps / 255.0) * 255.0 / steps); })
        .apply(source, result, progress);
}
