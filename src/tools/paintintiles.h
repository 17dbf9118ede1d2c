#pragma once

#include <QPainterPath>
#include <QRect>

#include <functional>

class DocumentEdit;
class QPainter;

// Paints with `draw` through `edit` into the runs of history tiles of
// `reach` (image pixels) that `area` (the figure's extent in painter
// coordinates, where pixel p covers [p, p + 1)) meets, each tile taken a
// pixel larger so that an antialiased edge just outside `area` is found too:
// the history saves those tiles and no others, and `draw` is called once,
// clipped to them. False, with nothing painted, when a run's declaration is
// refused for want of memory.
bool paint_in_tiles(DocumentEdit& edit, const QRect& reach, const QPainterPath& area,
                    const std::function<void(QPainter&)>& draw);
