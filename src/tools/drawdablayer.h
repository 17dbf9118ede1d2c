#pragma once

class QImage;
class QPainter;
class QPoint;

// Draws a dab's `layer` with `painter` at `topLeft`, in bands of fewer rows
// than the toolkit's painter spreads over its thread pool: for a dab's few
// pixels, waking those threads costs more than drawing them.
void draw_dab_layer(QPainter& painter, const QPoint& topLeft, const QImage& layer);
