/*
 * Remaps colour channels through a curve built from five settings, read by their position in the
 * description's list. The curve goes to ChannelTables as a function of one channel value, and its
 * apply() does the work on the image.
 */
#include "levelsfilter.h"

#include "channeltables.h"

#include <algorithm>
#include <cmath>

namespace {

const Filter::Description levels = {
    QT_TRANSLATE_NOOP("Filter", "Levels"),
    "levels",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Input black"), "input-black", 0, 255, 0),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Input white"), "input-white", 0, 255, 255),
     FilterParameter::real(QT_TRANSLATE_NOOP("Filter", "Gamma"), "gamma", 0.1, 10.0, 1.0, 0.01),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Output black"), "output-black", 0, 255, 0),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Output white"), "output-white", 0, 255, 255)},
    QT_TRANSLATE_NOOP("Filter", "Adjusting levels..."),
    true,
    Filter::Menu::Adjustments,
    QPainter::CompositionMode_Source,
    true};

} // namespace

LevelsFilter::LevelsFilter(QObject* parent)
    : Filter(levels, parent)
{
}

LevelsFilter::~LevelsFilter() = default;

bool LevelsFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                         const ProgressCallback& progress) const
{
    const double inBlack = settings.integer(0);
    const double inWhite = settings.integer(1);
    // Gamma is at least 0.1 by its parameter range, so the exponent is at most 10; gamma 2 gives
    // 0.5 and lifts t = 0.25 to 0.5.
    const double exponent = 1.0 / settings.real(2);
    const double outBlack = settings.integer(3);
    const double outWhite = settings.integer(4);
    return ChannelTables([=](double v) {
               // Equal inputs take the step, which avoids a division by zero. Black above white
               // reverses the ramp: with 200 and 100, v = 150 gives -50 / -100 = 0.5, and v = 0
               // clamps to 1.
               const double t = inWhite == inBlack ? (v >= inBlack ? 1.0 : 0.0)
                                                   : std::clamp((v - inBlack) / (inWhite - inBlack), 0.0, 1.0);
               return outBlack + (outWhite - outBlack) * std::pow(t, exponent);
           })
        .apply(source, result, progress);
}
