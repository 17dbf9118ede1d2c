#include "viewsampler.h"

#include "blitaxis.h"
#include "checkerboard.h"
#include "runinbands.h"
#include "sourceover.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The longest source span Qt's scaled blit steps through right: its 16.16
// fixed-point positions are 32-bit.
constexpr int maxBlitSpan = 32767;

// Which image line each widget line along `axis` shows when `source` of an
// image of `imageSize` is drawn through `window` onto a widget of `widget`
// pixels; -1 where it shows none. A source longer than Qt's blit steps
// through right takes the blit's stepping in 64 bits (blit_axis), as the
// selection's outline does; a shorter one is read off the same drawing of a
// picture whose pixels hold their own line number: its lines run on to the
// image's end, past the source, as the real drawing may read one line
// beyond the source, and across the axis it has two lines so that no source
// is a single pixel (which Qt fills rather than scales). Empty without memory.
QList<int> shown_lines(Qt::Orientation axis, const QSize& widget, const QSize& imageSize, const QRect& window,
                       const QRect& source)
{
    const bool across = axis == Qt::Horizontal;
    const int length = across ? widget.width() : widget.height();
    const int start = across ? source.x() : source.y();
    const int lines = (across ? imageSize.width() : imageSize.height()) - start;
    const int span = across ? source.width() : source.height();
    if (span > maxBlitSpan) {
        const double scale = across ? double(widget.width()) / window.width() : double(widget.height()) / window.height();
        const double offset = -(across ? window.x() : window.y()) * scale;
        const std::vector<int> lut = blit_axis(start, span, scale, offset, length, start + lines);
        return QList<int>(lut.cbegin(), lut.cend());
    }
    QImage numbered(across ? QSize(lines, 2) : QSize(2, lines), QImage::Format_ARGB32_Premultiplied);
    QImage seen(across ? QSize(length, 1) : QSize(1, length), QImage::Format_ARGB32_Premultiplied);
    if (numbered.isNull() || seen.isNull())
        return {};
    for (int y = 0; y < numbered.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(numbered.scanLine(y));
        for (int x = 0; x < numbered.width(); ++x)
            line[x] = 0xff000000u | quint32(across ? x : y);
    }
    seen.fill(0);
    QPainter painter(&seen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setWindow(window);
    // The whole window across the axis maps onto the one line of `seen`.
    const QRectF target = across ? QRectF(source.x(), window.y(), source.width(), window.height())
                                 : QRectF(window.x(), source.y(), window.width(), source.height());
    const QRectF from = across ? QRectF(0, 0, source.width(), 2) : QRectF(0, 0, 2, source.height());
    painter.drawImage(target, numbered, from);
    painter.end();
    QList<int> shown(length, -1);
    for (int i = 0; i < length; ++i) {
        const quint32 pixel = across ? reinterpret_cast<const quint32*>(seen.constScanLine(0))[i]
                                     : *reinterpret_cast<const quint32*>(seen.constScanLine(i));
        if (pixel >> 24)
            shown[i] = start + int(pixel & 0xffffffu);
    }
    return shown;
}

} // namespace

bool ViewSampler::map(const QSize& widget, const QSize& imageSize, const QRect& window, const QRect& source)
{
    if (mapped && widget == mappedWidget && imageSize == mappedImage && window == mappedWindow
        && source == mappedSource)
        return true;
    mapped = false;
    columns = shown_lines(Qt::Horizontal, widget, imageSize, window, source);
    rows = shown_lines(Qt::Vertical, widget, imageSize, window, source);
    if (columns.isEmpty() || rows.isEmpty())
        return false;
    // The shown columns and rows must be one run each, inside the image.
    const auto shown = [](int line) { return line >= 0; };
    firstColumn = int(std::find_if(columns.cbegin(), columns.cend(), shown) - columns.cbegin());
    endColumn = int(std::find_if_not(columns.cbegin() + firstColumn, columns.cend(), shown) - columns.cbegin());
    firstRow = int(std::find_if(rows.cbegin(), rows.cend(), shown) - rows.cbegin());
    endRow = int(std::find_if_not(rows.cbegin() + firstRow, rows.cend(), shown) - rows.cbegin());
    if (std::any_of(columns.cbegin() + endColumn, columns.cend(), shown)
        || std::any_of(rows.cbegin() + endRow, rows.cend(), shown)
        || std::any_of(columns.cbegin(), columns.cend(), [&](int c) { return c >= imageSize.width(); })
        || std::any_of(rows.cbegin(), rows.cend(), [&](int r) { return r >= imageSize.height(); }))
        return false;
    mappedWidget = widget;
    mappedImage = imageSize;
    mappedWindow = window;
    mappedSource = source;
    mapped = true;
    return true;
}

QRect ViewSampler::shownArea(const QSize& widget, const QSize& imageSize, const QRect& window, const QRect& source)
{
    if (source.width() * qint64(source.height()) < 2 || !map(widget, imageSize, window, source))
        return QRect();
    return QRect(QPoint(firstColumn, firstRow), QPoint(endColumn - 1, endRow - 1));
}

bool ViewSampler::draw(QImage& target, const QPoint& offset, const QRect& area, const QSize& widget,
                       const QImage& image, const QRect& window, const QRect& source)
{
    if (target.depth() != 32 || image.format() != QImage::Format_ARGB32_Premultiplied
        || source.width() * qint64(source.height()) < 2 || !map(widget, image.size(), window, source))
        return false;
    const quint32 grey = QColor(Qt::gray).rgba();
    const int left = area.left();
    const int right = area.right() + 1;
    const int first = std::clamp(firstColumn, left, right);
    const int end = std::clamp(endColumn, first, right);
    const int* columnOf = columns.constData();
    const int* rowOf = rows.constData();
    const int top = area.top();
    const int bottom = area.bottom();
    // Taken once here: scanLine() on the bands' threads would race on the
    // image's detach count.
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    // Each band of rows is written from the picture alone, so the frame is
    // the same for every thread count.
    const auto band = [&](int begin, int stop) {
        const quint32* previous = nullptr;
        int previousRow = -1;
        // Whether the previous row composed a pixel over the checkerboard.
        bool previousBlended = false;
        for (int y = top + begin; y < top + stop; ++y) {
            auto* out = reinterpret_cast<quint32*>(bits + (y + offset.y()) * stride) + offset.x();
            const int row = rowOf[y];
            if (row < 0) {
                std::fill(out + left, out + right, grey);
                previous = nullptr;
                continue;
            }
            // Magnified rows repeat the one above, unless the checkerboard
            // under its translucent pixels changes between the two.
            if (previous && row == previousRow
                && (!previousBlended || ((y ^ (y - 1)) & Checkerboard::square) == 0)) {
                std::memcpy(out + left, previous + left, size_t(right - left) * sizeof(quint32));
                previous = out;
                continue;
            }
            const auto* in = reinterpret_cast<const quint32*>(image.constScanLine(row));
            // The row below is fetched while this one is written: the shown
            // pixels of a large picture are mostly not in the caches.
            const int nextRow = y < bottom && rowOf[y + 1] > row ? rowOf[y + 1] : row;
            const auto* next = reinterpret_cast<const quint32*>(image.constScanLine(nextRow));
            std::fill(out + left, out + first, grey);
            bool blended = false;
            for (int x = first; x < end; ++x) {
                __builtin_prefetch(next + columnOf[x]);
                // Most pictures are opaque: those pixels need no blending.
                const quint32 pixel = in[columnOf[x]];
                if (pixel >= 0xff000000u) {
                    out[x] = pixel;
                } else {
                    out[x] = source_over_pixel(pixel, Checkerboard::pixel(x, y));
                    blended = true;
                }
            }
            std::fill(out + end, out + right, grey);
            previous = out;
            previousRow = row;
            previousBlended = blended;
        }
    };
    run_in_bands(area.height(), band_rows(area.height(), right - left), band, {});
    return true;
}
