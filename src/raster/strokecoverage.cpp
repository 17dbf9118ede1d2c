/*
 * Keeps one byte per picture pixel with the highest coverage a stroke has reached, and turns each
 * increase into the pixel that source-over needs to make up the difference. start() must succeed
 * before claims are made, and finish() drops the map. Both claim() overloads look pixels up in a
 * table of coverage before and after, which is filled row by row on demand and stays valid while
 * opacity and colour are unchanged. The overload for a pen also skips stretches that are already
 * full and reuses one scratch image between calls.
 */
#include "strokecoverage.h"

#include "roundpen.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The first x in [x, end) whose coverage is (`full`) or is not (!`full`)
// 255, or end.
template <bool full>
int first_where(const uchar* done, int x, int end)
{
#ifdef __SSE2__
    const __m128i all = _mm_set1_epi8(char(0xff));
    for (; x + 16 <= end; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(done + x));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, all));
        // The complement sets bits above the sixteen lanes too; the mask drops them, so that a
        // block with no match gives 0 and the scan goes on.
        if (!full)
            mask = ~mask & 0xffff;
        if (mask)
            return x + int(qCountTrailingZeroBits(uint(mask)));
    }
#endif
    while (x < end && (done[x] == 255) != full)
        ++x;
    return x;
}

} // namespace

bool StrokeCoverage::start(const QSize& size)
{
    // A stroke over a picture of the same size reuses the map that is still held.
    if (covered.size() != size)
        covered = QImage(size, QImage::Format_Alpha8);
    if (covered.isNull())
        return false;
    covered.fill(0);
    return true;
}

void StrokeCoverage::finish()
{
    covered = QImage();
}

void StrokeCoverage::prepareClaims(double opacity, QRgb colour)
{
    if (opacity == claimsOpacity && colour == claimsColour && !claims.empty())
        return;
    claims.assign(256 * 256, 0);
    // Marking the rows unready is what makes claimed() compute them anew for the new opacity and
    // colour.
    readyRows.assign(256, false);
    claimsOpacity = opacity;
    claimsColour = colour;
}

void StrokeCoverage::prepareClaimsFrom(int done)
{
    const int channels[4] = {int(claimsColour & 0xff), int((claimsColour >> 8) & 0xff),
                             int((claimsColour >> 16) & 0xff), int(claimsColour >> 24)};
    const double c = done / 255.0;
    // Only w above done is filled, as claimed() is never asked for less. Since done is then below
    // 255, c is below 1 and the divisor stays positive even at opacity 1. Example at opacity 0.5:
    // going from 0 to 128 gives s = 0.251, then from 128 to 255 gives s = 0.332; together they
    // leave 0.749 * 0.668 = 0.5 of the background, as one full pass would.
    for (int w = done + 1; w < 256; ++w) {
        const double s = claimsOpacity * (w / 255.0 - c) / (1 - claimsOpacity * c);
        quint32 pixel = 0;
        for (int i = 0; i < 4; ++i)
            pixel |= quint32(std::lround(channels[i] * s)) << (8 * i);
        claims[size_t(done * 256 + w)] = pixel;
    }
    readyRows[size_t(done)] = true;
}

void StrokeCoverage::claim(QImage& layer, const QPoint& topLeft, double opacity, QRgb colour)
{
    prepareClaims(opacity, colour);
    for (int y = 0; y < layer.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(layer.scanLine(y));
        const int py = topLeft.y() + y;
        uchar* done = py >= 0 && py < covered.height() ? covered.scanLine(py) : nullptr;
        for (int x = 0; x < layer.width(); ++x) {
            const int px = topLeft.x() + x;
            const int wanted = int(line[x] >> 24);
            // A null done means the whole row lies outside the picture. Coverage that is not
            // higher than before adds nothing, so the pixel becomes transparent and the record
            // stays.
            if (!done || px < 0 || px >= covered.width() || wanted <= done[px]) {
                line[x] = 0;
                continue;
            }
            line[x] = claimed(done[px], wanted);
            done[px] = uchar(wanted);
        }
    }
}

QImage StrokeCoverage::claim(const RoundPen& pen, double opacity, QRgb colour, QPoint* topLeft)
{
    const QRect box = pen.bounds() & covered.rect();
    if (box.isEmpty())
        return QImage();
    // The scratch image only grows, in each dimension separately, so dabs of varying size soon
    // stop allocating.
    if (scratch.width() < box.width() || scratch.height() < box.height())
        scratch = QImage(std::max(scratch.width(), box.width()), std::max(scratch.height(), box.height()),
                         QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return QImage();
    prepareClaims(opacity, colour);
    wanted.resize(size_t(box.width()));
    uchar* const bits = covered.bits();
    uchar* const layerBits = scratch.bits();
    const qsizetype layerStride = scratch.bytesPerLine();
    // Clears just the part this dab uses; the rest may hold pixels of earlier dabs, which the
    // returned layer never includes.
    for (int r = 0; r < box.height(); ++r)
        std::fill_n(reinterpret_cast<quint32*>(layerBits + r * layerStride), box.width(), 0u);
    QRect changed;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const RoundPen::Run run = pen.run(y);
        const int last = std::min(run.last, box.right());
        uchar* done = bits + y * covered.bytesPerLine();
        // Shifted left by box.left(), so that out, like done, is indexed by the picture's x.
        quint32* out = reinterpret_cast<quint32*>(layerBits + (y - box.top()) * layerStride) - box.left();
        int changedLeft = box.right() + 1;
        int changedRight = box.left() - 1;
        for (int x = std::max(run.first, box.left()); x <= last;) {
            // A stretch not yet fully covered: what the pen covers there,
            // from the geometry inside its full run and the distance
            // elsewhere.
            const int begin = first_where<false>(done, x, last + 1);
            const int end = first_where<true>(done, begin, last + 1);
            x = end;
            if (begin == end)
                continue;
            uchar* want = wanted.data();
            // Splits the stretch into edge, full and edge parts. With begin 10, end 20 and a full
            // run of 12 to 16, fullBegin is 12 and fullEnd 17: pixels 10 to 11 and 17 to 19 are
            // asked of the pen, and the five between are set to 255. The clamps keep the parts in
            // order within the stretch.
            const int fullBegin = std::clamp(run.fullFirst, begin, end);
            const int fullEnd = std::clamp(run.fullLast + 1, fullBegin, end);
            pen.coverage(begin, y, fullBegin - begin, want);
            std::fill(want + (fullBegin - begin), want + (fullEnd - begin), uchar(255));
            pen.coverage(fullEnd, y, end - fullEnd, want + (fullEnd - begin));
            for (int i = begin; i < end; ++i) {
                const uchar coverage = want[i - begin];
                const uchar before = done[i];
                if (coverage <= before)
                    continue;
                out[i] = claimed(before, coverage);
                done[i] = coverage;
                changedLeft = std::min(changedLeft, i);
                // x only rises along the row, so the latest changed pixel is also the rightmost.
                changedRight = i;
            }
        }
        if (changedLeft <= changedRight)
            changed |= QRect(changedLeft, y, changedRight - changedLeft + 1, 1);
    }
    if (changed.isEmpty())
        return QImage();
    *topLeft = changed.topLeft();
    const QPoint offset = changed.topLeft() - box.topLeft();
    // Wraps the scratch memory without copying, at 4 bytes a pixel and with the scratch image's
    // stride, so the next claim overwrites it.
    return QImage(layerBits + offset.y() * layerStride + offset.x() * 4, changed.width(), changed.height(),
                  layerStride, QImage::Format_ARGB32_Premultiplied);
}
