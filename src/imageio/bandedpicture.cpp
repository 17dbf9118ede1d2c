#include "bandedpicture.h"

#include "memorypool.h"
#include "threadcount.h"

#include <QThreadPool>

#include <algorithm>

namespace {

// Bands of about 256 k pixels: a band's conversion takes a small part of the
// time its decoding takes, and the decoder hands few of them over.
constexpr qint64 bandPixels = 256 * 1024;

// libjpeg's conversion of Y, Cb, Cr to red, green and blue, in its fixed
// point of 16 fraction bits, table for table, so that a picture is what the
// library itself would have made of its rows.
struct YCbCrTables
{
    YCbCrTables()
    {
        constexpr int scaleBits = 16;
        constexpr qint32 half = qint32(1) << (scaleBits - 1);
        const auto fix = [](double x) { return qint32(x * (1 << scaleBits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const qint32 x = i - 128;
            crRed[i] = int((fix(1.40200) * x + half) >> scaleBits);
            cbBlue[i] = int((fix(1.77200) * x + half) >> scaleBits);
            crGreen[i] = -fix(0.71414) * x;
            cbGreen[i] = -fix(0.34414) * x + half;
        }
    }
    int crRed[256];
    int cbBlue[256];
    qint32 crGreen[256];
    qint32 cbGreen[256];
};

const YCbCrTables& ycbcr_tables()
{
    static const YCbCrTables tables;
    return tables;
}

quint32 clamped_byte(int v)
{
    return quint32(std::clamp(v, 0, 255));
}

int bytes_per_pixel(BandedPicture::Layout layout)
{
    switch (layout) {
    case BandedPicture::Layout::Grey:
        return 1;
    case BandedPicture::Layout::Rgba:
        return 4;
    case BandedPicture::Layout::Rgb:
    case BandedPicture::Layout::YCbCr:
        break;
    }
    return 3;
}

} // namespace

BandedPicture::BandedPicture(const QSize& size, Layout layout)
    : picture(MemoryPool::instance().takeImage(size, QImage::Format_ARGB32_Premultiplied))
    , layout(layout)
    , threads(thread_count())
{
    if (picture.isNull())
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (!picture.isNull()) {
        bits = picture.bits();
        stride = picture.bytesPerLine();
    }
    bandRows = int(std::max<qint64>(1, bandPixels / std::max(1, size.width())));
}

BandedPicture::~BandedPicture()
{
    waitForBands();
}

// The decoder's row lies at the end of the picture's row, so that the
// conversion, pixel after pixel from the left, reads each pixel before any
// written pixel reaches it.
uchar* BandedPicture::decoderRow(int y)
{
    return bits + stride * y + qsizetype(4 - bytes_per_pixel(layout)) * picture.width();
}

void BandedPicture::rowsDecoded(int end)
{
    if (end - handedOver < bandRows && end < picture.height())
        return;
    const int begin = handedOver;
    handedOver = end;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bandsUnderWay < threads - 1) {
            ++bandsUnderWay;
            QThreadPool::globalInstance()->start([this, begin, end] {
                convert(begin, end);
                const std::lock_guard<std::mutex> done(mutex);
                --bandsUnderWay;
                bandDone.notify_all();
            });
            return;
        }
    }
    // Every other thread converts a band: the decoder does this one.
    convert(begin, end);
}

QImage BandedPicture::finish()
{
    waitForBands();
    return picture;
}

void BandedPicture::waitForBands()
{
    std::unique_lock<std::mutex> lock(mutex);
    bandDone.wait(lock, [this] { return bandsUnderWay == 0; });
}

void BandedPicture::convert(int begin, int end) const
{
    const int width = picture.width();
    const int offset = (4 - bytes_per_pixel(layout)) * width;
    const YCbCrTables& t = ycbcr_tables();
    for (int y = begin; y < end; ++y) {
        auto* out = reinterpret_cast<quint32*>(bits + stride * y);
        const uchar* in = reinterpret_cast<const uchar*>(out) + offset;
        switch (layout) {
        case Layout::Grey:
            for (int x = 0; x < width; ++x)
                out[x] = 0xff000000u | quint32(in[x]) * 0x010101u;
            break;
        case Layout::Rgb:
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = 0xff000000u | quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
            break;
        case Layout::Rgba:
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = qPremultiply(quint32(in[3]) << 24 | quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2]);
            break;
        case Layout::YCbCr:
            for (int x = 0; x < width; ++x, in += 3) {
                const int luma = in[0];
                const int cb = in[1];
                const int cr = in[2];
                out[x] = 0xff000000u | clamped_byte(luma + t.crRed[cr]) << 16
                    | clamped_byte(luma + int((t.cbGreen[cb] + t.crGreen[cr]) >> 16)) << 8
                    | clamped_byte(luma + t.cbBlue[cb]);
            }
            break;
        }
    }
}
