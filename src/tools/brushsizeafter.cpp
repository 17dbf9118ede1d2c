#include "brushsizeafter.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// The step of the size table when growing from size s.
int growth_step(int s)
{
    if (s < 15)
        return 1;
    if (s < 50)
        return 5;
    if (s < 100)
        return 10;
    if (s < 200)
        return 25;
    return 50;
}

} // namespace

int brush_size_after(int size, int steps, int minimum, int maximum)
{
    const qint64 step = steps > 0 ? growth_step(size) : growth_step(size - 1);
    return int(std::clamp<qint64>(size + steps * step, minimum, maximum));
}
