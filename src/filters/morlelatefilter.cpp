#include "morlelatefilter.h"

#include "brushtool.h"
#include "runinbands.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const Filter::Description mosaic = {QT_TRANSLATE_NOOP("Filter", "Morlelate"), QT_TRANSLATE_NOOP("Filter", "Size"),
                                    4, 100, 16, QT_TRANSLATE_NOOP("Filter", "Morlelating...")};

// A stamp centre for an image of `area`, reaching up to `size` pixels beyond
// every edge: one rand() for x, then one for y.
QPoint rand_point(int size, const QSize& area)
{
    const int x = std::rand() % (area.width() + 2 * size) - size;
    const int y = std::rand() % (area.height() + 2 * size) - size;
    return QPoint(x, y);
}

// The nearest pixel of an image of `area` (not empty).
QPoint clamp_pos(const QPoint& point, const QSize& area)
{
    return QPoint(std::min(std::max(point.x(), 0), area.width() - 1),
                  std::min(std::max(point.y(), 0), area.height() - 1));
}

// A stamp with, per row, its non-transparent columns [begin, end) and the
// opaque run [solidBegin, solidEnd) inside them, so that drawing it copies
// the run and blends only the soft rim.
struct Stamp
{
    struct Row
    {
        int begin = 0;
        int end = 0;
        int solidBegin = 0;
        int solidEnd = 0;
    };

    Stamp() = default;
    explicit Stamp(QImage stamp)
        : image(std::move(stamp))
        , pixels(reinterpret_cast<const quint32*>(image.constBits()))
        , stride(image.bytesPerLine() / 4)
        , height(image.height())
        , rows(size_t(image.height()))
    {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            Row& row = rows[size_t(y)];
            row.end = image.width();
            while (row.begin < row.end && line[row.begin] == 0)
                ++row.begin;
            while (row.end > row.begin && line[row.end - 1] == 0)
                --row.end;
            row.solidBegin = row.begin;
            while (row.solidBegin < row.end && qAlpha(line[row.solidBegin]) != 255)
                ++row.solidBegin;
            row.solidEnd = row.solidBegin;
            while (row.solidEnd < row.end && qAlpha(line[row.solidEnd]) == 255)
                ++row.solidEnd;
        }
    }

    const quint32* line(int y) const { return pixels + y * stride; }

    QImage image;
    // The image's pixels, read by several threads at once without a call into it.
    const quint32* pixels = nullptr;
    qsizetype stride = 0;
    int height = 0;
    std::vector<Row> rows;
};

// x * a / 255 per colour byte, rounded as the toolkit's compositing does.
quint32 byte_mul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Source-over of premultiplied pixels, identical to QPainter's on this format.
// The colour bytes of valid premultiplied pixels never carry into each other,
// so the vector code's per-byte sums equal the scalar code's 32-bit ones; its
// 16-bit lanes hold x * a exactly and round as byte_mul does.
void blend(const quint32* source, quint32* target, int count)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        __m128i a = _mm_sub_epi32(opaque, _mm_srli_epi32(s, 24));
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const auto scale = [&](__m128i x, __m128i factor) {
            const __m128i t = _mm_mullo_epi16(x, factor);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
        };
        const __m128i low = scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
        const __m128i high = scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_add_epi32(s, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < count; ++i)
        target[i] = source[i] + byte_mul(target[i], 255 - (source[i] >> 24));
}

// Draws the rows rowBegin .. rowEnd - 1 of `stamp` placed with its top-left
// corner at `topLeft` over the image whose rows are `rows` (width `width`):
// the part of the stamp that falls in those rows, cut off at the image's
// left and right edges.
void draw_stamp(const Stamp& stamp, const QPoint& topLeft, const WritableRows& rows, int width, int rowBegin,
                int rowEnd)
{
    const int firstRow = std::max(0, rowBegin - topLeft.y());
    const int endRow = std::min(stamp.height, rowEnd - topLeft.y());
    const int minColumn = -topLeft.x();
    const int maxColumn = width - topLeft.x();
    for (int sy = firstRow; sy < endRow; ++sy) {
        const Stamp::Row& row = stamp.rows[size_t(sy)];
        const int begin = std::max(row.begin, minColumn);
        const int end = std::min(row.end, maxColumn);
        if (begin >= end)
            continue;
        const int solidBegin = std::clamp(row.solidBegin, begin, end);
        const int solidEnd = std::clamp(row.solidEnd, solidBegin, end);
        const quint32* in = stamp.line(sy);
        quint32* out = rows[topLeft.y() + sy] + topLeft.x();
        blend(in + begin, out + begin, solidBegin - begin);
        std::copy(in + solidBegin, in + solidEnd, out + solidBegin);
        blend(in + solidEnd, out + solidEnd, end - solidEnd);
    }
}

// Stamp cache key: 5 bits per colour channel.
int stamp_key(QRgb colour)
{
    const quint32 key = colour & 0xf8f8f8u;
    return int(((key >> 9) & 0x7c00u) | ((key >> 6) & 0x03e0u) | ((key >> 3) & 0x001fu));
}

} // namespace

MorlelateFilter::MorlelateFilter(QWidget* parent)
    : Filter(mosaic, parent)
    , shape(QBitmap(QStringLiteral(":/data/morl_bitmap_small.png")))
{
}

MorlelateFilter::~MorlelateFilter() = default;

int MorlelateFilter::stepCount(const QSize& area, int size) const
{
    return int(std::min<qint64>(stampCount(area, size), INT_MAX));
}

qint64 MorlelateFilter::stampCount(const QSize& area, int size)
{
    return qint64(area.width()) * area.height() * 4 / (qint64(size) * size);
}

// The stamps are drawn in chunks of the run, each over bands of rows short
// enough to stay in the processor's cache while every stamp that reaches the
// band is drawn into it, clipped to it, in stamp order: each pixel sees the
// same stamps in the same order as when they are drawn one after the other
// over the whole image, so the result is the same for every band height and
// every thread count. Bands go to all threads.
//
// The random numbers and colours of a chunk are drawn on the calling thread
// before its bands, two rand() per stamp in stamp order. The progress tests
// of a chunk's stamps are made before its random numbers are drawn, so that
// a cancelled run has called rand() exactly as often as when it stops after
// the stamp whose test is refused: the stamps up to that one still draw
// theirs (their pixels are discarded with the run).
bool MorlelateFilter::apply(const QImage& source, QImage& result, int size, const FilterProgress& progress) const
{
    if (!prepareResult(source, result))
        return false;
    const QSize area = source.size();
    const int width = area.width();
    const int height = area.height();
    const qint64 count = stampCount(area, size);
    const WritableRows rows(result);

    constexpr qint64 bandBytes = 256 * 1024;
    const qint64 fitting = std::min<qint64>(bandBytes / (4 * qint64(std::max(width, 1))),
                                            height / (4 * qint64(thread_count())));
    const int bandRows = int(std::min<qint64>(std::max<qint64>(fitting, 4), std::max(height, 1)));
    const int bandCount = (height + bandRows - 1) / bandRows;
    // Four chunks: every chunk passes over the whole image once more.
    const qint64 chunkStamps = std::max<qint64>(2000, (count + 3) / 4);

    // Built once per key and run, in the colour of the key's first sample.
    std::vector<int> stampIndex(1 << 15, -1);
    std::vector<Stamp> stamps;
    std::vector<QRgb> newStamps;
    struct Placed
    {
        QPoint topLeft;
        int stamp;
    };
    std::vector<Placed> placed;
    // Per band, the chunk's stamps that reach it, in stamp order: those of
    // band b are bandStamps[bandStart[b] .. bandStart[b + 1]).
    std::vector<qint64> bandStart(size_t(bandCount) + 1);
    std::vector<Placed> bandStamps;

    const auto bands_of = [&](const Placed& p, int& firstBand, int& lastBand) {
        const int top = std::max(0, p.topLeft.y());
        const int bottom = std::min(height, p.topLeft.y() + 2 * size);
        firstBand = top / bandRows;
        lastBand = bottom > top ? (bottom - 1) / bandRows : firstBand - 1;
    };

    qint64 first = 0;
    bool cleared = false;
    do {
        const qint64 end = std::min(count, first + chunkStamps);
        for (qint64 step = (first + 99) / 100 * 100; step < end; step += 100) {
            if (!progress(int(std::min<qint64>(step, INT_MAX)))) {
                for (qint64 i = first; i <= step; ++i)
                    rand_point(size, area);
                return false;
            }
        }

        placed.clear();
        for (qint64 i = first; i < end; ++i) {
            const QPoint p = rand_point(size, area);
            const QPoint sample = clamp_pos(p, area);
            const QRgb colour = reinterpret_cast<const QRgb*>(source.constScanLine(sample.y()))[sample.x()];
            int& index = stampIndex[size_t(stamp_key(colour))];
            if (index < 0) {
                index = int(stamps.size() + newStamps.size());
                newStamps.push_back(colour);
            }
            placed.push_back({p - QPoint(size, size), index});
        }

        // The chunk's new stamps, built on all threads in their first samples' colours.
        const size_t built = stamps.size();
        stamps.resize(built + newStamps.size());
        std::atomic<bool> outOfMemory {false};
        run_in_bands(int(newStamps.size()), 1, [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                const QRgb colour = newStamps[size_t(i)];
                try {
                    stamps[built + size_t(i)] =
                        Stamp(create_brush(shape, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size));
                } catch (const std::bad_alloc&) {
                    outOfMemory = true;
                }
            }
        }, FilterProgress());
        if (outOfMemory)
            throw std::bad_alloc();
        newStamps.clear();

        std::fill(bandStart.begin(), bandStart.end(), 0);
        for (const Placed& p : placed) {
            int firstBand, lastBand;
            bands_of(p, firstBand, lastBand);
            for (int b = firstBand; b <= lastBand; ++b)
                ++bandStart[size_t(b) + 1];
        }
        for (int b = 0; b < bandCount; ++b)
            bandStart[size_t(b) + 1] += bandStart[size_t(b)];
        bandStamps.resize(size_t(bandStart[size_t(bandCount)]));
        std::vector<qint64> fillAt(bandStart.begin(), bandStart.end() - 1);
        for (size_t i = 0; i < placed.size(); ++i) {
            int firstBand, lastBand;
            bands_of(placed[i], firstBand, lastBand);
            for (int b = firstBand; b <= lastBand; ++b)
                bandStamps[size_t(fillAt[size_t(b)]++)] = placed[i];
        }

        run_in_bands(bandCount, 1, [&](int band, int) {
            const int rowBegin = band * bandRows;
            const int rowEnd = std::min(height, rowBegin + bandRows);
            // The stamps reach the band's pixels in random order; fetching
            // the band in one sweep first turns their misses into a stream.
            for (int y = rowBegin; y < rowEnd; ++y) {
                if (!cleared)
                    std::fill_n(rows[y], width, 0u);
                else
                    for (int x = 0; x < width; x += 16)
                        __builtin_prefetch(rows[y] + x, 1);
            }
            for (qint64 k = bandStart[size_t(band)]; k < bandStart[size_t(band) + 1]; ++k) {
                const Placed& p = bandStamps[size_t(k)];
                draw_stamp(stamps[size_t(p.stamp)], p.topLeft, rows, width, rowBegin, rowEnd);
            }
        }, FilterProgress());
        cleared = true;
        first = end;
    } while (first < count);
    return true;
}
