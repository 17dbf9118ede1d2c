#pragma once

#include <cmath>

// The nearest integer to `v`, halves rounded up (toward positive infinity),
// as a double: std::round and qRound send negative halves away from zero,
// and a double can be compared with an image's bounds before it is narrowed
// to an int. The one rounding rule for positions, sizes and table values.
inline double round_half_up(double v)
{
    return std::floor(v + 0.5);
}
