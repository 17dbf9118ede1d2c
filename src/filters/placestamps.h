#pragma once

#include "mosaicstamps.h"

#include <QPoint>

#include <functional>
#include <utility>
#include <vector>

class QImage;
class StampRandoms;

// A stamp with its top-left corner at (x, y): by its key while it is being
// placed, then by its index in the run's MosaicStamps. Trivial, so that
// arrays of many can be had without filling them first.
struct PlacedStamp
{
    int x;
    int y;
    int stamp;

    QPoint topLeft() const { return QPoint(x, y); }
};

// The stamps of a run, one per colour key, in the colour of the key's first
// sample in stamp order.
struct KeyedStamps
{
    explicit KeyedStamps(MosaicStamps blank)
        : stamps(std::move(blank))
    {
    }

    MosaicStamps stamps;
    // Per 15-bit colour key, the index of its stamp; -1 until it has one.
    std::vector<int> index = std::vector<int>(1 << 15, -1);
};

// Places `count` stamps of a mosaic run of half-size `size` over `source`
// from `randoms`, on all threads, while one thread draws the numbers if they
// are still to be drawn (that thread takes the first band, so the others,
// which wait for their numbers, always get them). Leaves those whose
// top-left corner `keep` accepts in `placed`, by stamp index: parts in stamp
// order, each in stamp order. Gives every colour key met for the first time
// in the run a stamp in `keyed`. `keep` is called concurrently.
void place_stamps(const QImage& source, int size, StampRandoms& randoms, qint64 count, KeyedStamps& keyed,
                  std::vector<std::vector<PlacedStamp>>& placed, const std::function<bool(const QPoint&)>& keep);
