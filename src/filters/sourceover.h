#pragma once

#include <QtGlobal>

// Draws `count` premultiplied ARGB pixels of `source` over those of `target`
// with source-over, rounding exactly as QPainter does on
// Format_ARGB32_Premultiplied, so that work done by hand gives the pixels a
// painter would.
void source_over(const quint32* source, quint32* target, int count);

// One pixel: `source` over `target`, rounded as source_over() rounds.
inline quint32 source_over_pixel(quint32 source, quint32 target)
{
    // target * (255 - source alpha) / 255 per byte, rounded as the toolkit's
    // compositing does.
    const quint32 a = 255 - (source >> 24);
    quint32 t = (target & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 x = ((target >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return source + (x | t);
}
