/*
 * Sharpens a picture by moving each channel away from its Gaussian blur. apply() first has
 * gaussian_blur() write the blur into `result`, then sharpen_row() overwrites that blur row by row
 * with the sharpened pixels, so no third picture is needed. Both stages report to one progress
 * count, whose total stepCount() gives.
 */
#include "unsharpmaskfilter.h"

#include "gaussianblur.h"
#include "gaussianblurfilter.h"
#include "runinbands.h"
#include "vectorclones.h"
#include "writablerows.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const Filter::Description unsharpMask = {
    QT_TRANSLATE_NOOP("Filter", "Unsharp Mask"),
    "unsharp-mask",
    {FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Amount (%)"), "amount", 0, 500, 100),
     FilterParameter::real(QT_TRANSLATE_NOOP("Filter", "Radius"), "radius", 0.5, 250.0, 3.0, 0.1),
     FilterParameter::integer(QT_TRANSLATE_NOOP("Filter", "Threshold"), "threshold", 0, 255, 0)},
    QT_TRANSLATE_NOOP("Filter", "Sharpening..."),
    true,
    Filter::Menu::Effects,
    QPainter::CompositionMode_Source};

// The sharpened channel for each difference v - b (-255..255) at v: a table
// over (v, b) would be 64 k entries per run, the formula is a few operations.
PINTAMO_VECTOR_STEP int sharpened(int v, int blurred, int amount, int threshold)
{
    // With v = 100, blurred = 90 and amount = 150, the difference 10 gives a change of 1500,
    // rounded to 15, so the result is 115; with the two values swapped it is 90 - 15 = 75.
    const int difference = v - blurred;
    // v + amount / 100 * d, rounded half away from zero.
    const int change = amount * difference;
    // Integer division cuts towards zero, so the half is added to the magnitude and the sign put
    // back after: -1550 becomes -16, as 1550 becomes 16.
    const int magnitude = (std::abs(change) + 50) / 100;
    const int rounded = change >= 0 ? magnitude : -magnitude;
    // A difference equal to the threshold is still sharpened, so threshold 0 leaves no difference
    // out.
    return std::abs(difference) < threshold ? v : std::clamp(v + rounded, 0, 255);
}

// One row of the sharpened picture from the source row `in` and its blur,
// in place in `out`; colour clamped to the new alpha.
PINTAMO_VECTOR_CLONES void sharpen_row(const quint32* in, quint32* out, int count, int amount, int threshold)
{
    for (int x = 0; x < count; ++x) {
        const quint32 v = in[x];
        // The blur must be read before out[x] is written, since both share the same memory.
        const quint32 b = out[x];
        const auto channel = [&](int shift) {
            return sharpened(int((v >> shift) & 0xff), int((b >> shift) & 0xff), amount, threshold);
        };
        // Alpha comes first because it caps the colours: each channel is sharpened on its own, and
        // a premultiplied colour above its alpha would be invalid. A colour of 230 with a new
        // alpha of 200 is stored as 200.
        const int alpha = channel(24);
        out[x] = quint32(alpha) << 24 | quint32(std::min(channel(16), alpha)) << 16
            | quint32(std::min(channel(8), alpha)) << 8 | quint32(std::min(channel(0), alpha));
    }
}

} // namespace

UnsharpMaskFilter::UnsharpMaskFilter(QObject* parent)
    : Filter(unsharpMask, parent)
{
}

UnsharpMaskFilter::~UnsharpMaskFilter() = default;

int UnsharpMaskFilter::stepCount(const QSize& area, const FilterSettings&) const
{
    return gaussian_blur_steps(area.width(), area.height()) + area.height();
}

bool UnsharpMaskFilter::apply(const QImage& source, QImage& result, const FilterSettings& settings,
                              const ProgressCallback& progress) const
{
    // The blur gets a third of the radius, so the default 3.0 gives 1.0. When it returns false,
    // the mask is not run.
    if (!gaussian_blur(source, result, settings.real(1) / 3, progress))
        return false;
    // The indices follow the order of the parameters in unsharpMask: 0 amount, 1 radius, 2
    // threshold. Reordering that list means changing them here and in applySampled().
    const int amount = settings.integer(0);
    const int threshold = settings.integer(2);
    const int width = source.width();
    const int height = source.height();
    const int blurSteps = gaussian_blur_steps(width, height);
    const WritableRows rows(result);
    // A row needs only its own source row and blur row, so bands can run in any order.
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            sharpen_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), rows[y], width, amount, threshold);
    }, [&progress, blurSteps](int step) { return !progress || progress(blurSteps + step); });
}

bool UnsharpMaskFilter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                                     const FilterSettings& settings) const
{
    return applyAround(source, grid, result, settings, GaussianBlurFilter::reach(settings.real(1)));
}

bool UnsharpMaskFilter::samplesRowsApart() const
{
    return false;
}
