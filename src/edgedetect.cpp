/*
 * Returns a null bitmap whatever the input, which is not read.
 */
#include "edgedetect.h"

QBitmap find_edges(const QBitmap& bits)
{
    (void)bits;
    return QBitmap();
}
