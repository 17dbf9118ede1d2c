/*
 * Replaces the three colour channels of each pixel by its rounded luma, with grey_row() handed to
 * map_rows() as the work on a row.
 */
#include "blackandwhitefilter.h"

#include "luma.h"
#include "maprows.h"
#include "vectorclones.h"

namespace {

const Filter::Description blackAndWhite = {QT_TRANSLATE_NOOP("Filter", "Black and White"), "black-and-white", {},
                                           QT_TRANSLATE_NOOP("Filter", "Making black and white..."), true,
                                           Filter::Menu::Adjustments, QPainter::CompositionMode_Source};

PINTAMO_VECTOR_CLONES void grey_row(const quint32* in, quint32* out, int count)
{
    for (int x = 0; x < count; ++x) {
        // luma_sum() is in ten-thousandths, so adding 5000 rounds to nearest: pure red gives 2126
        // * 255 = 542130, which becomes 54.
        const quint32 grey = quint32(luma_sum(in[x]) + 5000) / 10000;
        // The product copies the grey into all three colour bytes: 0x36 becomes 0x363636.
        out[x] = (in[x] & 0xff000000u) | grey * 0x010101u;
    }
}

} // namespace

BlackAndWhiteFilter::BlackAndWhiteFilter(QObject* parent)
    : Filter(blackAndWhite, parent)
{
}

BlackAndWhiteFilter::~BlackAndWhiteFilter() = default;

bool BlackAndWhiteFilter::apply(const QImage& source, QImage& result, const FilterSettings&,
                                const ProgressCallback& progress) const
{
    return map_rows(source, result, progress, grey_row);
}
