/*
 * Blends a row four pixels at a time, then the remaining zero to three singly, both with identical
 * rounding.
 */
#include "sourceover.h"

void source_over(const quint32* source, quint32* target, int count)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        source_over_4(source + i, target + i);
    for (; i < count; ++i)
        target[i] = source_over_pixel(source[i], target[i]);
}
