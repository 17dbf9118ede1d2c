#include "blackandwhitefilter.h"

#include "luma.h"
#include "mappixels.h"

namespace {

const Filter::Description blackAndWhite = {QT_TRANSLATE_NOOP("Filter", "Black and White"), "black-and-white", {},
                                           QT_TRANSLATE_NOOP("Filter", "Making black and white..."), true,
                                           Filter::Menu::Adjustments, QPainter::CompositionMode_Source};

} // namespace

BlackAndWhiteFilter::BlackAndWhiteFilter(QObject* parent)
    : Filter(blackAndWhite, parent)
{
}

BlackAndWhiteFilter::~BlackAndWhiteFilter() = default;

bool BlackAndWhiteFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                                const ProgressCallback& progress) const
{
    return map_pixels(source, result, progress, [](quint32 pixel) {
        const quint32 grey = quint32(luma_sum(pixel) + 5000) / 10000;
        return (pixel & 0xff000000u) | grey * 0x010101u;
    });
}
