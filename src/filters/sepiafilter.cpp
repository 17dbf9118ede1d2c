#include "sepiafilter.h"

#include "luma.h"
#include "mappixels.h"

#include <algorithm>

namespace {

const Filter::Description sepia = {QT_TRANSLATE_NOOP("Filter", "Sepia"), "sepia", {},
                                   QT_TRANSLATE_NOOP("Filter", "Toning sepia..."), true, Filter::Menu::Adjustments,
                                   QPainter::CompositionMode_Source};

// round(Y * hundredths / 100) for Y in ten-thousandths: the premultiplied
// channel, since the clamp at 255 un-premultiplied is one at alpha here.
quint32 toned(int luma, int hundredths, quint32 alpha)
{
    return std::min(quint32((qint64(luma) * hundredths + 500000) / 1000000), alpha);
}

} // namespace

SepiaFilter::SepiaFilter(QObject* parent)
    : Filter(sepia, parent)
{
}

SepiaFilter::~SepiaFilter() = default;

bool SepiaFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                        const ProgressCallback& progress) const
{
    return map_pixels(source, result, progress, [](quint32 pixel) {
        const int luma = luma_sum(pixel);
        const quint32 alpha = pixel >> 24;
        return alpha << 24 | toned(luma, 107, alpha) << 16 | toned(luma, 74, alpha) << 8 | toned(luma, 43, alpha);
    });
}
