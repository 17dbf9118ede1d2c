#include "bandedpicture.h"

#include "memorypool.h"
#include "threadcount.h"

#include <QThreadPool>
#include <QtEndian>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <deque>
#include <utility>

namespace {

// Bands of about 256 k pixels: a band's conversion takes a small part of the
// time its decoding takes, and the decoder hands few of them over.
constexpr qint64 bandPixels = 256 * 1024;

#if defined(__x86_64__) || defined(__i386__)
#define PINTAMO_ROWS_AVX2 1

bool has_avx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Eight pixels of three bytes from `in`, reading 32 bytes: those of pixels
// 0-3 in the low lane and 4-7 in the high lane, twelve bytes each.
__attribute__((target("avx2"))) __m256i load_8_triples(const uchar* in)
{
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                                       _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
}

// The conversions of a row eight pixels at a time, in place as the scalar
// code: each reads its next eight pixels before it writes over them, and
// stops where a read would pass the row's end. Each returns the pixels done.
__attribute__((target("avx2"))) int rgb_row_avx2(const uchar* in, quint32* out, int width)
{
    const __m128i lane = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i order = _mm256_broadcastsi128_si256(lane);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 11 <= width; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(load_8_triples(in + 3 * x), order), opaque));
    return x;
}

__attribute__((target("avx2"))) int grey_row_avx2(const uchar* in, quint32* out, int width)
{
    const __m256i spread = _mm256_set1_epi32(0x010101);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i grey = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_mullo_epi32(grey, spread), opaque));
    }
    return x;
}

#endif

int bytes_per_pixel(BandedPicture::Layout layout)
{
    switch (layout) {
    case BandedPicture::Layout::Grey:
        return 1;
    case BandedPicture::Layout::Rgb:
        return 3;
    case BandedPicture::Layout::Rgba:
    case BandedPicture::Layout::Picture:
        break;
    }
    return 4;
}

// Converts rows [begin, end) of the picture in place.
void convert(const BandedPicture::Rows& rows, int begin, int end)
{
    const int width = rows.width;
    const BandedPicture::Layout layout = rows.layout;
    const int offset = (4 - bytes_per_pixel(layout)) * width;
#ifdef PINTAMO_ROWS_AVX2
    const bool vector = has_avx2();
#endif
    for (int y = begin; y < end; ++y) {
        auto* out = reinterpret_cast<quint32*>(rows.bits + rows.stride * y);
        const uchar* in = reinterpret_cast<const uchar*>(out) + offset;
        int x = 0;
        switch (layout) {
        case BandedPicture::Layout::Grey:
#ifdef PINTAMO_ROWS_AVX2
            if (vector)
                x = grey_row_avx2(in, out, width);
#endif
            for (; x < width; ++x)
                out[x] = 0xff000000u | quint32(in[x]) * 0x010101u;
            break;
        case BandedPicture::Layout::Rgb:
#ifdef PINTAMO_ROWS_AVX2
            if (vector)
                x = rgb_row_avx2(in, out, width);
#endif
            for (; x < width; ++x)
                out[x] = 0xff000000u | quint32(in[3 * x]) << 16 | quint32(in[3 * x + 1]) << 8 | in[3 * x + 2];
            break;
        case BandedPicture::Layout::Rgba:
            // Bytes red, green, blue, alpha read as one little-endian word
            // are alpha, blue, green, red from the top.
            for (; x < width; ++x) {
                const quint32 bytes = qFromLittleEndian(out[x]);
                out[x] = qPremultiply((bytes & 0xff00ff00u) | (bytes & 0xffu) << 16 | ((bytes >> 16) & 0xffu));
            }
            break;
        case BandedPicture::Layout::Picture:
            break;
        }
    }
}

} // namespace

// The bands handed over and not yet converted, shared by the decoder and the
// pool's tasks. A task that starts after the decoder has converted every
// band itself touches nothing but this, which it keeps alive.
struct BandedPicture::Bands
{
    explicit Bands(const Rows& rows)
        : rows(rows)
    {
    }

    // Converts the next waiting band; false when none waits.
    bool convertOne()
    {
        std::pair<int, int> band;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (waiting.empty())
                return false;
            band = waiting.front();
            waiting.pop_front();
            ++converting;
        }
        convert(rows, band.first, band.second);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --converting;
        }
        changed.notify_all();
        return true;
    }

    const Rows rows;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<int, int>> waiting; // guarded by mutex, as are the two below
    int converting = 0;                      // bands being converted
    int tasks = 0;                           // tasks started and not ended
};

BandedPicture::BandedPicture(const QSize& size, Layout layout)
    : picture(MemoryPool::instance().takeImage(size, QImage::Format_ARGB32_Premultiplied))
    , threads(thread_count())
{
    if (picture.isNull())
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    Rows rows;
    if (!picture.isNull())
        rows = {picture.bits(), picture.bytesPerLine(), size.width(), layout};
    rows.layout = layout;
    bands = std::make_shared<Bands>(rows);
    bandRows = int(std::max<qint64>(1, bandPixels / std::max(1, size.width())));
}

BandedPicture::~BandedPicture()
{
    convertWaitingBands();
}

// The decoder's row lies at the end of the picture's row, so that the
// conversion, pixel after pixel from the left, reads each pixel before any
// written pixel reaches it.
uchar* BandedPicture::decoderRow(int y)
{
    const Rows& rows = bands->rows;
    return rows.bits + rows.stride * y + qsizetype(4 - bytes_per_pixel(rows.layout)) * rows.width;
}

void BandedPicture::rowsDecoded(int end)
{
    if (bands->rows.layout == Layout::Picture || (end - handedOver < bandRows && end < picture.height()))
        return;
    bool startTask = false;
    {
        const std::lock_guard<std::mutex> lock(bands->mutex);
        bands->waiting.emplace_back(handedOver, end);
        startTask = bands->tasks < threads - 1;
        if (startTask)
            ++bands->tasks;
    }
    handedOver = end;
    if (!startTask) {
        // Every other thread has a band: the decoder converts one.
        bands->convertOne();
        return;
    }
    QThreadPool::globalInstance()->start([shared = bands] {
        shared->convertOne();
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->tasks;
        }
    });
}

QImage BandedPicture::finish()
{
    convertWaitingBands();
    return std::move(picture);
}

// The bands no task has taken are converted here, so that a decoder on a
// thread of a busy pool never waits for tasks queued behind it.
void BandedPicture::convertWaitingBands()
{
    while (bands->convertOne()) {
    }
    std::unique_lock<std::mutex> lock(bands->mutex);
    bands->changed.wait(lock, [this] { return bands->converting == 0; });
}
