#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <vector>

class RoundPen;

// How much of each pixel of a picture a stroke has covered so far (0 to 1,
// in 8 bits), so that where the stroke passes again it adds only what it
// covers more: a stroke at an opacity changes a pixel as one pass over it
// would, however often it crosses itself. GUI thread; one per tool.
class StrokeCoverage
{
public:
    // Starts a stroke over a picture of `size`: nothing covered. False
    // without the memory (one byte a pixel).
    bool start(const QSize& size);
    // Lets the memory go at the end of a stroke.
    void finish();

    // `layer` (Format_ARGB32_Premultiplied, its top-left pixel at `topLeft`
    // in the picture) holds in its alpha a new piece of the stroke's
    // coverage. Records it, and rewrites each pixel to `colour`
    // (premultiplied) times s, where s is what painting `colour` at
    // `opacity` (0..1) source-over needs to take the pixel from its coverage
    // so far, c, to the new one, c' = max(c, alpha): s = opacity (c' - c) /
    // (1 - opacity c), each channel rounded. The same s as a DestinationOut
    // alpha erases the same way. Pixels outside the picture become
    // transparent.
    void claim(QImage& layer, const QPoint& topLeft, double opacity, QRgb colour);
    // The same for the coverage of `pen`, made only where the pen may cover
    // more than the stroke has: the pixels the stroke covers fully already
    // are passed over unread. Returns the layer of just the pixels that
    // change (the others transparent), its top-left pixel at *topLeft; null
    // when none changes, or without memory. The layer shares this object's
    // working memory: it is good until the next claim.
    QImage claim(const RoundPen& pen, double opacity, QRgb colour, QPoint* topLeft);

private:
    // The pixel claim() writes for a pixel taken from coverage `done` to
    // `wanted` (done < wanted), for the opacity and colour of the last
    // prepareClaims().
    quint32 claimed(int done, int wanted)
    {
        if (!readyRows[size_t(done)])
            prepareClaimsFrom(done);
        return claims[size_t(done * 256 + wanted)];
    }
    void prepareClaims(double opacity, QRgb colour);
    void prepareClaimsFrom(int done);

    QImage covered;
    // claimed() by done * 256 + wanted, each row of `done` made when first
    // needed (readyRows).
    std::vector<quint32> claims;
    std::vector<bool> readyRows;
    double claimsOpacity = -1;
    QRgb claimsColour = 0;
    // claim(pen)'s working memory, kept between dabs: the claimed pixels
    // and the pen's coverage of a stretch of a row.
    QImage scratch;
    std::vector<uchar> wanted;
};
