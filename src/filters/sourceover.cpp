#include "sourceover.h"

namespace {

// x * a / 255 per colour byte, rounded as the toolkit's compositing does.
quint32 byte_mul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

} // namespace

void source_over(const quint32* source, quint32* target, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = source[i] + byte_mul(target[i], 255 - (source[i] >> 24));
}
