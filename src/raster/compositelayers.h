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
// The blend modes are computed in float vectors, eight pixels at a time on
// processors with AVX2 and four otherwise (or when the environment variable
// PINTAMO_NO_AVX2 is set, read once); both give the same pixels.
void composite_layers(const QList<Layer>& layers, const QRect& rect, QImage* target);
