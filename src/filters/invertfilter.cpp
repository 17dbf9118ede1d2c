#include "invertfilter.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

namespace {

const Filter::Description invert = {QT_TRANSLATE_NOOP("Filter", "Morlert"), "morlert", {}, nullptr};

// A function of its own, so that the loop sees its bounds as plain values and
// is vectorised.
void invert_row(const quint32* in, quint32* out, int width)
{
    for (int x = 0; x < width; ++x) {
        // Premultiplied colour bytes never exceed alpha, so the three
        // byte-wise subtractions cannot borrow from each other.
        const quint32 pixel = in[x];
        const quint32 alpha = pixel >> 24;
        out[x] = (pixel & 0xff000000u) | (alpha * 0x010101u - (pixel & 0x00ffffffu));
    }
}

} // namespace

InvertFilter::InvertFilter(QObject* parent)
    : Filter(invert, parent)
{
}

InvertFilter::~InvertFilter() = default;

bool InvertFilter::apply(const QImage& source, QImage& result, const FilterSettings&, const ProgressCallback&) const
{
    if (!prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    const WritableRows resultRows(result);
    return run_in_bands(height, band_rows(height, width), [&source, resultRows, width](int begin, int end) {
        for (int y = begin; y < end; ++y)
            invert_row(reinterpret_cast<const quint32*>(source.constScanLine(y)), resultRows[y], width);
    }, ProgressCallback());
}
