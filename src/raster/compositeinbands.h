#pragma once

#include "layer.h"

#include <QList>
#include <QRect>

class QImage;

// composite_layers() of `rect` of `target`, in bands of rows on
// thread_count() threads when the rectangle is large enough to gain from
// them; the same pixels as one call.
void composite_in_bands(const QList<Layer>& layers, const QRect& rect, QImage* target);
