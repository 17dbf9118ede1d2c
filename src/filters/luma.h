#pragma once

#include <QtGlobal>

// The luma Y = 0.2126 R + 0.7152 G + 0.0722 B of a pixel's stored colour, in
// ten-thousandths of a level, exact: 0 to 2 550 000. On premultiplied values
// it is the luma of the un-premultiplied colour times alpha / 255, so
// luma_sum(pixel) <= alpha * 10000.
inline int luma_sum(quint32 pixel)
{
    return 2126 * int((pixel >> 16) & 0xff) + 7152 * int((pixel >> 8) & 0xff) + 722 * int(pixel & 0xff);
}
