/*
 * Binds the Gaussian blur to the filter interface: apply() blurs a whole image, while
 * applySampled() hands the grid to applyAround() with a margin from reach(), which follows from
 * the radius.
 */
#include "gaussianblurfilter.h"

#include "gaussianblur.h"

#include <QSize>

#include <cmath>

namespace {

const Filter::Description gaussianBlur = {
    QT_TRANSLATE_NOOP("Filter", "Gaussian Blur"),
    "gaussian-blur",
    {FilterParameter::real(QT_TRANSLATE_NOOP("Filter", "Radius"), "radius", 0.5, 250.0, 3.0, 0.1)},
    QT_TRANSLATE_NOOP("Filter", "Blurring..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

} // namespace

GaussianBlurFilter::GaussianBlurFilter(QObject* parent)
    : Filter(gaussianBlur, parent)
{
}

GaussianBlurFilter::~GaussianBlurFilter() = default;

int GaussianBlurFilter::reach(double radius)
{
    // Five sigmas at sigma = radius / 3, rounded up, plus two pixels: radius 3 gives 5 + 2 = 7. It
    // must change together with the division in apply().
    return int(std::ceil(radius * 5 / 3)) + 2;
}

bool GaussianBlurFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                               const ProgressCallback& progress) const
{
    // The smallest radius, 0.5, gives a sigma of about 0.17, above the 0.1 that gaussian_blur()
    // raises smaller values to.
    return gaussian_blur(source, result, settings.real(0) / 3, progress);
}

bool GaussianBlurFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                      const FilterSettings& settings) const
{
    return applyAround(source, grid, result, settings, reach(settings.real(0)));
}

bool GaussianBlurFilter::samplesRowsApart() const
{
    return false;
}

int GaussianBlurFilter::stepCount(const QSize& area, const FilterSettings&) const
{
    return gaussian_blur_steps(area.width(), area.height());
}
