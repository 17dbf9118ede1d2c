#pragma once

#include <QtGlobal>

// Images of at least this many bytes are written past the caches by pixel
// work that streams its rows: larger than a processor's last-level cache,
// such an image is evicted before anything reads it again, and a stream
// spares the memory the read of every line it is about to overwrite.
constexpr qsizetype streamedImageBytes = qsizetype(32) << 20;

// Copies `count` pixels from `from` to `to` with non-temporal stores where
// the processor has them (a plain copy elsewhere), fenced before it returns,
// so that the pixels are visible to whichever thread next synchronises with
// this one. The ranges must not overlap.
void stream_pixels(const quint32* from, quint32* to, int count);
