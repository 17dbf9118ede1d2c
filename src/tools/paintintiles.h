#pragma once

#include <QPainterPath>
#include <QRect>

#include <functional>

class Document;
class QPainter;

// Paints with `draw` into `document`'s picture, as one undo step, the runs
// of history tiles of `reach` (image pixels) that `area` (the figure's
// extent in painter coordinates, where pixel p covers [p, p + 1)) meets,
// each tile taken two pixels larger so that an antialiased edge just outside
// `area` is found too: the history saves those tiles and no others, and
// `draw` is called once, clipped to them. No step when no tile is met.
// False, with nothing painted, when the memory for the tiles cannot be had;
// refused at the first run, it leaves no step.
bool paint_in_tiles(Document* document, const QRect& reach, const QPainterPath& area,
                    const std::function<void(QPainter&)>& draw);
