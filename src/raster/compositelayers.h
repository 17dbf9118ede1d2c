#pragma once

#include "layer.h"

#include <QList>
#include <QRect>

class QImage;

// Writes into `rect` of `target` the composite of `layers` (bottom first, each
// of `target`'s size): transparency, then every visible layer composited onto
// what lies below with its blend mode, its opacity multiplying its alpha, in
// premultiplied Format_ARGB32_Premultiplied. A single Normal layer at full
// opacity composites to its own pixels exactly. `rect` is clipped to the
// target. Reads only `rect` of each layer and writes only `rect` of
// `target`, so disjoint rectangles may be composited on several threads
// once `target` shares its pixels with no other image (a shared target is
// detached first, which is safe on one thread only).
//
// Pixels are worked on in vectors: sixteen at a time on processors with
// AVX-512, eight with AVX2, four otherwise; the environment variable
// PINTAMO_COMPOSITE_LANES (4 or 8, read once) caps the width. Every width
// gives the same pixels, and so does every rectangle: a pixel of the
// composite depends only on the layers' pixels at its place.
void composite_layers(const QList<Layer>& layers, const QRect& rect, QImage* target);
