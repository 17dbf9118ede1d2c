#pragma once

#include <QImage>

#include <memory>

class QSize;

// A picture that an 8-bit decoder fills row by row in its own layout, each
// row then converted in place to Format_ARGB32_Premultiplied: in bands on
// threads of the global pool while the decoder goes on with the next rows
// (up to thread_count() threads in all, the decoder's included). The pixels
// are a recycled buffer of the memory pool where it has one.
//
// Driven by one thread: decoderRow() and rowsDecoded() in row order, then
// finish(). Bands that no pool thread has taken by then are converted by the
// decoder's thread, so that a decoder running on a busy pool never waits for
// tasks queued behind it; a picture dropped before finish() does the same.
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

    // Where the picture's pixels are and how its rows are laid out: what
    // the threads of the bands use, never the image itself.
    struct Rows
    {
        uchar* bits = nullptr;
        qsizetype stride = 0;
        int width = 0;
        Layout layout = Layout::Picture;
    };

private:
    struct Bands;

    void convertWaitingBands();

    QImage picture;
    std::shared_ptr<Bands> bands;
    int bandRows = 1;
    int handedOver = 0;
    int threads = 1;
};
