#pragma once

class QImage;

// Makes every pixel of `top` the source-over composition of itself on the
// pixel of `bottom` at the same place: byte for byte what a painter gives when
// it draws `top` over `bottom`, but written into `top`, so that `top` can
// take `bottom`'s place. Both premultiplied ARGB of one size.
void blend_over_in_place(QImage& top, const QImage& bottom);
