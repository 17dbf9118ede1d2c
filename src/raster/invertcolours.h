#pragma once

class QImage;

// Complements every colour byte of `source` (premultiplied ARGB) against its
// pixel's alpha into `result`, prepared by the caller with the source's size
// and format (it may be `source` itself, for a change in place): colour byte
// c becomes (alpha - c) modulo 256, alpha stays. A valid premultiplied pixel
// stays valid (c <= alpha gives alpha - c), an opaque one has its colour
// bytes XORed with 0xff, and applied twice it gives back every pixel byte for
// byte, valid or not. Bands run on several threads, with the same result.
void invert_colours(const QImage& source, QImage& result);
