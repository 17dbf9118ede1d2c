#include "paintintiles.h"

#include "document.h"
#include "history.h"

#include <QRegion>

#include <vector>

bool paint_in_tiles(Document* document, const QRect& reach, const QPainterPath& area,
                    const std::function<void(QPainter&)>& draw)
{
    if (reach.isEmpty())
        return true;
    const int edge = History::tileEdge;
    const int firstColumn = reach.left() / edge;
    const int lastColumn = reach.right() / edge;
    // Runs along tile rows, top to bottom and left to right: the order a
    // region keeps its rectangles in.
    std::vector<QRect> runs;
    for (int row = reach.top() / edge; row <= reach.bottom() / edge; ++row) {
        int runStart = -1;
        for (int column = firstColumn; column <= lastColumn + 1; ++column) {
            const bool met = column <= lastColumn
                && area.intersects(QRectF(column * edge - 1, row * edge - 1, edge + 2, edge + 2));
            if (met && runStart < 0)
                runStart = column;
            if (met || runStart < 0)
                continue;
            runs.push_back(QRect(runStart * edge, row * edge, (column - runStart) * edge, edge) & reach);
            runStart = -1;
        }
    }
    if (runs.empty())
        return true;
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    DocumentEdit edit = document->edit(runs.front());
    return edit.isOpen() && edit.paint(region, draw);
}
