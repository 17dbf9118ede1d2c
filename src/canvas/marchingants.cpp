#include "marchingants.h"

#include "maskbits.h"
#include "rastertarget.h"
#include "sourceover.h"

#include <QPainter>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>

namespace {

// Word k of a 1-bit row of `words` words, the bits beyond the row's end cleared.
quint32 outline_word(const uchar* line, int k, int words, quint32 tail)
{
    const quint32 word = qFromLittleEndian<quint32>(line + 4 * k);
    return k == words - 1 ? word & tail : word;
}

// Calls put(row(y)[x], ant) for every outline pixel (x, y) of `strips`
// inside `bounds`, `ant` being the pattern pixel it shows at `phase`.
template <typename Row, typename Put>
void each_ant(const QImage& outlineBits, const QImage& pattern, const QList<QRect>& strips, int phase,
              const QRect& bounds, Row row, Put put)
{
    const int pw = pattern.width();
    const int ph = pattern.height();
    const int words = (outlineBits.width() + 31) / 32;
    const quint32 tail = MaskBits::tailBits(outlineBits.width());
    for (const QRect& run : strips) {
        const QRect strip = run & bounds;
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            const uchar* line = outlineBits.constScanLine(y);
            const auto* tile = reinterpret_cast<const quint32*>(pattern.constScanLine(y % ph));
            quint32* out = row(y);
            for (int k = strip.left() / 32; k <= strip.right() / 32 && k < words; ++k) {
                // Only the columns of the strip.
                const int low = std::max(strip.left() - 32 * k, 0);
                const int high = std::min(strip.right() - 32 * k, 31);
                const quint32 columns = (~0u << low) & (~0u >> (31 - high));
                for (quint32 word = outline_word(line, k, words, tail) & columns; word; word &= word - 1) {
                    const int x = 32 * k + qCountTrailingZeroBits(word);
                    put(out[x], tile[((x - phase) % pw + pw) % pw]);
                }
            }
        }
    }
}

} // namespace

bool MarchingAnts::init()
{
    const QImage loaded(":/data/worm_8.png");
    if (loaded.isNull())
        return false;
    // Converted once so that colouring needs no conversion per tick.
    pattern = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    currentPhase = 0;
    return true;
}

void MarchingAnts::step()
{
    currentPhase = (currentPhase + 1) % 8; // only the phase modulo 8 is ever used
}

void MarchingAnts::outlineChanged(const QBitmap& outline)
{
    antsPhase = -1;
    strips.clear();
    outlineBits = outline.isNull() ? QImage() : MaskBits(outline).image();
    if (outlineBits.isNull()) {
        antsImage = QImage();
        return;
    }
    const int words = (outlineBits.width() + 31) / 32;
    const quint32 tail = MaskBits::tailBits(outlineBits.width());
    // Per strip, the outline bits of its rows ORed together, column by
    // 32-pixel column.
    QList<quint32> any(words);
    for (int top = 0; top < outlineBits.height(); top += stripRows) {
        const int bottom = std::min(outlineBits.height(), top + stripRows);
        std::fill(any.begin(), any.end(), 0u);
        for (int y = top; y < bottom; ++y) {
            const uchar* line = outlineBits.constScanLine(y);
            for (int k = 0; k < words; ++k)
                any[k] |= outline_word(line, k, words, tail);
        }
        // Runs of columns with outline pixels; gaps of up to maxGapWords
        // empty columns are drawn through rather than starting a new run.
        int k = 0;
        while (k < words) {
            if (!any[k]) {
                ++k;
                continue;
            }
            const int runStart = k;
            int runEnd = k; // the last column with outline pixels
            for (++k; k < words && k - runEnd <= maxGapWords + 1; ++k)
                if (any[k])
                    runEnd = k;
            const int left = 32 * runStart + int(qCountTrailingZeroBits(any[runStart]));
            const int right = 32 * runEnd + 31 - int(qCountLeadingZeroBits(any[runEnd]));
            strips.append(QRect(QPoint(left, top), QPoint(right, bottom - 1)));
            k = runEnd + 1;
        }
    }
}

void MarchingAnts::draw(QPainter& painter)
{
    if (strips.isEmpty())
        return;
    const int phase = currentPhase % 8;
    painter.setViewTransformEnabled(false);
    // Straight over the pixels of a raster image: only the outline's pixels
    // are read and written.
    const RasterTarget target = raster_target(painter);
    if (target.image && !target.writable.isEmpty()) {
        each_ant(
            outlineBits, pattern, strips, phase, target.writable & outlineBits.rect(),
            [&](int y) {
                return reinterpret_cast<quint32*>(target.image->scanLine(y + target.offset.y())) + target.offset.x();
            },
            [](quint32& out, quint32 ant) { out = ant >= 0xff000000u ? ant : source_over_pixel(ant, out); });
        return;
    }
    if (antsPhase != phase) {
        if (antsPhase < 0 || antsImage.size() != outlineBits.size()) {
            if (antsImage.size() != outlineBits.size())
                antsImage = QImage(outlineBits.size(), QImage::Format_ARGB32_Premultiplied);
            antsImage.fill(0);
        }
        colour(phase);
        antsPhase = phase;
    }
    for (const QRect& strip : std::as_const(strips))
        painter.drawImage(strip.topLeft(), antsImage, strip);
}

// Only the outline pixels are written; the others keep the transparency of
// the last fill, which an outline change or a new size renews.
void MarchingAnts::colour(int phase)
{
    each_ant(
        outlineBits, pattern, strips, phase, antsImage.rect(),
        [&](int y) { return reinterpret_cast<quint32*>(antsImage.scanLine(y)); },
        [](quint32& out, quint32 ant) { out = ant; });
}
