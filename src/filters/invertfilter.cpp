#include "invertfilter.h"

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
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* out = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Premultiplied colour bytes never exceed alpha, so the three
            // byte-wise subtractions cannot borrow from each other.
            const quint32 pixel = in[x];
            const quint32 alpha = pixel >> 24;
            out[x] = (pixel & 0xff000000u) | (alpha * 0x010101u - (pixel & 0x00ffffffu));
        }
    }
    return true;
}
