#include "widgetoutline.h"

#include "blitaxis.h"
#include "edgedetect.h"
#include "maskbits.h"

#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bits [first, first + span) of a 1-bit LSB-first row of `bytes` bytes, span <= 57.
quint64 row_bits(const uchar* row, int bytes, int first, int span)
{
    const int byte = first >> 3;
    quint64 word = 0;
    if (byte + 8 <= bytes) {
        word = qFromLittleEndian<quint64>(row + byte);
    } else {
        for (int i = byte; i < bytes; ++i)
            word |= quint64(row[i]) << (8 * (i - byte));
    }
    return (word >> (first & 7)) & ((quint64(1) << span) - 1);
}

// One 32-pixel word of a widget row and the image columns it shows.
struct ColumnBlock
{
    int word;        // index of the 32-bit word in the widget row
    int first, last; // widget columns in this word that show an image pixel
    int column;      // image column shown at `first`
    int span;        // image columns from the one at `first` to the one at `last`
    bool contiguous; // the columns advance by exactly one per widget pixel
    quint32 bits;    // the word's bits for first..last
};

std::vector<ColumnBlock> column_blocks(const std::vector<int>& columns)
{
    std::vector<ColumnBlock> blocks;
    const int width = int(columns.size());
    for (int word = 0; word * 32 < width; ++word) {
        const int begin = word * 32;
        const int end = std::min(begin + 32, width);
        int first = begin;
        while (first < end && columns[size_t(first)] < 0)
            ++first;
        int last = end - 1;
        while (last >= first && columns[size_t(last)] < 0)
            --last;
        if (first > last)
            continue;
        ColumnBlock block;
        block.word = word;
        block.first = first;
        block.last = last;
        block.column = columns[size_t(first)];
        block.span = columns[size_t(last)] - block.column + 1;
        block.contiguous = block.span == last - first + 1;
        for (int x = first + 1; x <= last && block.contiguous; ++x)
            block.contiguous = columns[size_t(x)] == columns[size_t(x) - 1] + 1;
        const int count = last - first + 1;
        block.bits = (count == 32 ? ~quint32(0) : (quint32(1) << count) - 1) << (first - begin);
        blocks.push_back(block);
    }
    return blocks;
}

// Whether bits [first, first + span) of a 1-bit row are all clear (0), all
// set (1) or mixed (-1).
int uniform_bits(const uchar* row, int bytes, int first, int span)
{
    bool clear = false;
    bool set = false;
    for (int done = 0; done < span; done += 57) {
        const int chunk = std::min(57, span - done);
        const quint64 bits = row_bits(row, bytes, first + done, chunk);
        if (bits == 0)
            clear = true;
        else if (bits == (quint64(1) << chunk) - 1)
            set = true;
        else
            return -1;
        if (clear && set)
            return -1;
    }
    return set ? 1 : 0;
}

// Fills `out` (one widget row of 32-bit words, cleared) from the mask row
// `row`. Words over uniform stretches of the mask take one test; only words
// over an edge of the selection look at every column.
void shown_row(const uchar* row, int bytes, const std::vector<int>& columns,
               const std::vector<ColumnBlock>& blocks, quint32* out)
{
    for (const ColumnBlock& block : blocks) {
        quint32 word = 0;
        if (block.span <= 57) {
            const quint64 source = row_bits(row, bytes, block.column, block.span);
            if (source == 0)
                continue;
            if (source == (quint64(1) << block.span) - 1) {
                word = block.bits;
            } else if (block.contiguous) {
                word = quint32(source << (block.first & 31));
            } else {
                for (int x = block.first; x <= block.last; ++x)
                    word |= quint32((source >> (columns[size_t(x)] - block.column)) & 1) << (x & 31);
            }
        } else {
            const int uniform = uniform_bits(row, bytes, block.column, block.span);
            if (uniform == 0)
                continue;
            if (uniform == 1) {
                word = block.bits;
            } else {
                for (int x = block.first; x <= block.last; ++x) {
                    const int c = columns[size_t(x)];
                    word |= quint32((row[c >> 3] >> (c & 7)) & 1) << (x & 31);
                }
            }
        }
        out[block.word] = word;
    }
}

// The selection as the canvas shows it, in widget pixels: pixel (x, y) is set
// when the mask pixel (columns[x], rows[y]) is selected. In the layout of
// MaskBits::image().
QImage shown_selection(const QImage& mask, const std::vector<int>& columns,
                       const std::vector<int>& rows)
{
    const int width = int(columns.size());
    const int height = int(rows.size());
    QImage shown = MaskBits::blankImage(QSize(width, height));
    const int words = (width + 31) / 32;
    const std::vector<ColumnBlock> blocks = column_blocks(columns);
    std::vector<quint32> line(static_cast<size_t>(words));
    int builtRow = -1;
    for (int y = 0; y < height; ++y) {
        const int r = rows[size_t(y)];
        if (r != builtRow) {
            std::fill(line.begin(), line.end(), 0);
            if (r >= 0)
                shown_row(mask.constScanLine(r), int(mask.bytesPerLine()), columns, blocks, line.data());
            builtRow = r;
        }
        uchar* out = shown.scanLine(y);
        for (int k = 0; k < words; ++k)
            qToLittleEndian(line[size_t(k)], out + 4 * k);
    }
    return shown;
}

} // namespace

// The widget-sized selection is built from blit_axis' lookup of the image
// column and row painted at every widget column and row, then find_edges
// keeps its inner boundary.
QBitmap widget_outline(const QBitmap& mask, const QSize& widget, const QRect& window,
                       const QRect& source)
{
    const int w = widget.width();
    const int h = widget.height();
    if (w <= 0 || h <= 0 || window.width() <= 0 || window.height() <= 0)
        return QBitmap();
    const double sx = double(w) / window.width();
    const double sy = double(h) / window.height();
    const std::vector<int> columns = blit_axis(source.x(), source.width(), sx, 0 - window.x() * sx, w,
                                               mask.width());
    const std::vector<int> rows = blit_axis(source.y(), source.height(), sy, 0 - window.y() * sy, h,
                                            mask.height());
    return find_edges(QBitmap::fromImage(shown_selection(MaskBits(mask).image(), columns, rows)));
}
