#pragma once

#include <QImage>

#include <condition_variable>
#include <mutex>

class QSize;

// A picture that an 8-bit decoder fills row by row in its own layout, each
// row then converted in place to Format_ARGB32_Premultiplied: in bands on
// threads of the global pool while the decoder goes on with the next rows
// (up to thread_count() threads in all, the decoder's included). The pixels
// are a recycled buffer of the memory pool where it has one.
//
// Driven by one thread: decoderRow() and rowsDecoded() in row order, then
// finish(). A picture dropped before finish() waits for the bands under way.
class BandedPicture
{
public:
    // The decoder's layout of a row: bytes per pixel grey; red, green, blue;
    // red, green, blue and straight alpha; or opaque pixels already in the
    // picture's format, which leave nothing to convert.
    enum class Layout { Grey, Rgb, Rgba, Picture };

    // Null when the picture's memory cannot be had.
    BandedPicture(const QSize& size, Layout layout);
    ~BandedPicture();

    BandedPicture(const BandedPicture&) = delete;
    BandedPicture& operator=(const BandedPicture&) = delete;

    bool isNull() const { return picture.isNull(); }

    // Where the decoder writes row y, width times the layout's bytes.
    uchar* decoderRow(int y);
    // The rows before `end` are decoded: every whole band of them, and the
    // last rows once `end` is the height, go to be converted.
    void rowsDecoded(int end);
    // Waits for the conversions and hands the picture over, so that the
    // caller holds its only copy; every row decoded, once.
    QImage finish();

private:
    void convert(int begin, int end) const;
    void waitForBands();

    QImage picture;
    // The picture's pixels, taken once: the threads of the bands never touch
    // the image itself.
    uchar* bits = nullptr;
    qsizetype stride = 0;
    Layout layout;
    int bandRows = 1;
    int handedOver = 0;
    int threads = 1;
    std::mutex mutex;
    std::condition_variable bandDone;
    int bandsUnderWay = 0;
};
