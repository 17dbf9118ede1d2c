#include "paintintiles.h"

#include "documentedit.h"
#include "history.h"

bool paint_in_tiles(DocumentEdit& edit, const QRect& reach, const QPainterPath& area,
                    const std::function<void(QPainter&)>& draw)
{
    if (reach.isEmpty())
        return true;
    const int edge = History::tileEdge;
    const int firstColumn = reach.left() / edge;
    const int lastColumn = reach.right() / edge;
    for (int row = reach.top() / edge; row <= reach.bottom() / edge; ++row) {
        int runStart = -1;
        for (int column = firstColumn; column <= lastColumn + 1; ++column) {
            const bool met = column <= lastColumn
                && area.intersects(QRectF(column * edge - 1, row * edge - 1, edge + 2, edge + 2));
            if (met && runStart < 0)
                runStart = column;
            if (met || runStart < 0)
                continue;
            const QRect run = QRect(runStart * edge, row * edge, (column - runStart) * edge, edge) & reach;
            if (!edit.paint(run, draw))
                return false;
            runStart = -1;
        }
    }
    return true;
}
