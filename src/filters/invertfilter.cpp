#include "invertfilter.h"

#include "runinbands.h"
#include "writablerows.h"

#include <QImage>

namespace {

const Filter::Description invert = {QT_TRANSLATE_NOOP("Filter", "Morlert"), nullptr, 0, 0, 0, nullptr};

} // namespace

InvertFilter::InvertFilter(QWidget* parent)
    : Filter(invert, parent)
{
}

InvertFilter::~InvertFilter() = default;

bool InvertFilter::apply(const QImage& source, QImage& result, int, const FilterProgress&) const
{
    if (!prepareResult(source, result))
        return false;
    const int width = source.width();
    const int height = source.height();
    const WritableRows resultRows(result);
    return run_in_bands(height, band_rows(height, width), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
            quint32* out = resultRows[y];
            for (int x = 0; x < width; ++x) {
                // Premultiplied colour bytes never exceed alpha, so the three
                // byte-wise subtractions cannot borrow from each other.
                const quint32 pixel = in[x];
                const quint32 alpha = pixel >> 24;
                out[x] = (pixel & 0xff000000u) | (alpha * 0x010101u - (pixel & 0x00ffffffu));
            }
        }
    }, FilterProgress());
}
