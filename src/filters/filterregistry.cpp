/*
 * Keeps the table of available filters, pairing a function that constructs each one with its
 * keyboard shortcut, or null for none. Listing a filter constructs nothing; that happens when its
 * entry's function is called with a parent.
 */
#include "filterregistry.h"

#include "addnoisefilter.h"
#include "autolevelfilter.h"
#include "blackandwhitefilter.h"
#include "brightnesscontrastfilter.h"
#include "bumpfilter.h"
#include "edgedetectfilter.h"
#include "gaussianblurfilter.h"
#include "huesaturationfilter.h"
#include "invertfilter.h"
#include "levelsfilter.h"
#include "medianfilter.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "pixelatefilter.h"
#include "posterizefilter.h"
#include "sepiafilter.h"
#include "thresholdfilter.h"
#include "unsharpmaskfilter.h"

namespace {

// Gives each filter class the same plain function signature, so that one table can hold them all.
// The class must derive from Filter and take the parent in its constructor; a non-null parent owns
// the new object and deletes it.
template <class SomeFilter>
Filter* create(QObject* parent)
{
    return new SomeFilter(parent);
}

} // namespace

const std::vector<FilterRegistry::Entry>& FilterRegistry::entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const std::vector<Entry> filters = {
        {create<InvertFilter>, "Ctrl+I"},
        {create<MorlelateFilter>, nullptr},
        {create<MorlifyFilter>, nullptr},
        {create<BumpFilter>, nullptr},
        {create<MorlonimateFilter>, nullptr},
        {create<AutoLevelFilter>, "Ctrl+Shift+L"},
        {create<BlackAndWhiteFilter>, "Ctrl+Shift+G"},
        {create<BrightnessContrastFilter>, nullptr},
        {create<HueSaturationFilter>, "Ctrl+U"},
        {create<LevelsFilter>, "Ctrl+L"},
        {create<PosterizeFilter>, nullptr},
        {create<SepiaFilter>, "Ctrl+Shift+E"},
        {create<ThresholdFilter>, nullptr},
        {create<GaussianBlurFilter>, nullptr},
        {create<UnsharpMaskFilter>, nullptr},
        {create<MedianFilter>, nullptr},
        {create<AddNoiseFilter>, nullptr},
        {create<EdgeDetectFilter>, nullptr},
        {create<PixelateFilter>, nullptr},
    };
    return filters;
}
