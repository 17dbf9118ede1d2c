#pragma once

#include <QPointF>
#include <QRect>
#include <QtGlobal>

// The coverage of a round pen of `diameter` pixels drawn from `from` to `to`
// (pixel centres at whole coordinates), from the distance d of each pixel's
// centre to the segment. Hard: 255 where d <= diameter / 2, 0 elsewhere.
// Soft: 255 up to half that radius, fading smoothly (smoothstep) to 0 at it.
// Row by row the geometry gives the pixels the pen may cover and those it
// covers fully, so that only the pixels near an edge need their distance.
class RoundPen
{
public:
    RoundPen(const QPointF& from, const QPointF& to, double diameter, bool soft);

    // The pixels the pen may cover; it covers none outside.
    QRect bounds() const { return box; }

    // A row's pixels the pen may cover, [first, last] (none when first >
    // last), and within them those it covers fully, [fullFirst, fullLast]
    // (none when fullFirst > fullLast); both inside bounds().
    struct Run
    {
        int first;
        int last;
        int fullFirst;
        int fullLast;
    };
    Run run(int y) const;

    // The coverage of the pixels (x, y) for x from `x` to x + count - 1.
    void coverage(int x, int y, int count, uchar* out) const;

private:
    // The pixels x of row y whose distance to the segment is at most
    // `reach`, as a closed interval of reals (lo > hi for none).
    void interval(int y, double reach, double* lo, double* hi) const;

    QPointF from;
    double dx;
    double dy;
    double length2;
    // The segment's length and direction (when it has one).
    double length = 0;
    double ux = 0;
    double uy = 0;
    double radius;
    double inner;
    QRect box;
};
