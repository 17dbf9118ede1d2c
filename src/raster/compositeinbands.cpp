#include "compositeinbands.h"

#include "compositelayers.h"
#include "runinbands.h"

#include <QImage>

namespace {

// Rectangles of fewer pixels are composited on the calling thread alone.
constexpr qint64 bandedArea = 256 * 256;

} // namespace

void composite_in_bands(const QList<Layer>& layers, const QRect& rect, QImage* target)
{
    const QRect area = rect & target->rect();
    if (qint64(area.width()) * area.height() < bandedArea) {
        composite_layers(layers, area, target);
        return;
    }
    target->bits(); // detached here, once, not by the bands
    // Bands by the pixels of a row alone, not times the layers: a band of
    // one or two rows would leave composite_layers() no rows to take through
    // the layers together.
    run_in_bands(
        area.height(), band_rows(area.height(), area.width()),
        [&](int begin, int end) {
            composite_layers(layers, QRect(area.left(), area.top() + begin, area.width(), end - begin), target);
        },
        ProgressCallback());
}
