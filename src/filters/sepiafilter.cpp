/*
 * Tones an image by computing one luma per pixel and scaling it by three fixed factors. map_rows()
 * runs sepia_row() over the rows, and toned() does the rounding and clamping for each channel.
 */
#include "sepiafilter.h"

#include "luma.h"
#include "maprows.h"
#include "vectorclones.h"

#include <algorithm>

namespace {

const Filter::Description sepia = {QT_TRANSLATE_NOOP("Filter", "Sepia"), "sepia", {},
                                   QT_TRANSLATE_NOOP("Filter", "Toning sepia..."), true, Filter::Menu::Adjustments,
                                   QPainter::CompositionMode_Source};

// round(Y * hundredths / 100) for Y in ten-thousandths: the premultiplied
// channel, since the clamp at 255 un-premultiplied is one at alpha here.
// Y * 107 + 500000 stays below 2^31.
quint32 toned(quint32 luma, quint32 hundredths, quint32 alpha)
{
    // Adding 500000 rounds to nearest: a luma of 2000000 (Y = 200) times 107 gives 214500000 /
    // 1000000 = 214.
    return std::min((luma * hundredths + 500000) / 1000000, alpha);
}

PINTAMO_VECTOR_CLONES void sepia_row(const quint32* in, quint32* out, int count)
{
    for (int x = 0; x < count; ++x) {
        const quint32 luma = quint32(luma_sum(in[x]));
        const quint32 alpha = in[x] >> 24;
        // An opaque pixel with luma 2550000 becomes (255, 189, 110), red being cut from 273. With
        // alpha 0 every channel is cut to 0.
        out[x] = alpha << 24 | toned(luma, 107, alpha) << 16 | toned(luma, 74, alpha) << 8 | toned(luma, 43, alpha);
    }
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
    return map_rows(source, result, progress, sepia_row);
}
