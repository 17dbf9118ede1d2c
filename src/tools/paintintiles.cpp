#include "paintintiles.h"

#include "document.h"
#include "history.h"

#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// How far around a tile the figure is looked for: an antialiased edge
// reaches a pixel beyond the figure's outline, and the outline's flattened
// curves stray a fraction of a pixel from the painter's.
constexpr double margin = 2;

struct Edge
{
    QPointF a;
    QPointF b;
};

// Which tiles of a grid of `columns` x `rows` tiles, the first at tile
// (firstColumn, firstRow), `area` meets, row by row: those an edge of its
// flattened outline passes near, and of the others, which lie wholly inside
// the figure or wholly outside it, those whose centre is inside.
std::vector<bool> tiles_met(const QPainterPath& area, int firstColumn, int columns, int firstRow, int rows)
{
    const double edge = History::tileEdge;
    const double left = firstColumn * edge;
    const double top = firstRow * edge;
    std::vector<Edge> edges;
    for (const QPolygonF& polygon : area.toSubpathPolygons()) {
        for (qsizetype i = 0; i + 1 < polygon.size(); ++i)
            edges.push_back({polygon[i], polygon[i + 1]});
        if (polygon.size() > 1 && polygon.first() != polygon.last())
            edges.push_back({polygon.last(), polygon.first()});
    }
    std::vector<bool> met(size_t(columns) * size_t(rows), false);
    const auto tile = [&](double v, double origin, int count) {
        return int(std::clamp(std::floor((v - origin) / edge), -1.0, double(count)));
    };
    for (const Edge& e : edges) {
        const int firstRowMet = std::max(tile(std::min(e.a.y(), e.b.y()) - margin, top, rows), 0);
        const int lastRowMet = std::min(tile(std::max(e.a.y(), e.b.y()) + margin, top, rows), rows - 1);
        for (int r = firstRowMet; r <= lastRowMet; ++r) {
            // The part of the edge within the row's band, grown by the margin.
            double t0 = 0;
            double t1 = 1;
            if (e.a.y() != e.b.y()) {
                t0 = (top + r * edge - margin - e.a.y()) / (e.b.y() - e.a.y());
                t1 = (top + (r + 1) * edge + margin - e.a.y()) / (e.b.y() - e.a.y());
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1)
                    continue;
            }
            const double x0 = e.a.x() + t0 * (e.b.x() - e.a.x());
            const double x1 = e.a.x() + t1 * (e.b.x() - e.a.x());
            const int c0 = std::max(tile(std::min(x0, x1) - margin, left, columns), 0);
            const int c1 = std::min(tile(std::max(x0, x1) + margin, left, columns), columns - 1);
            for (int c = c0; c <= c1; ++c)
                met[size_t(r) * size_t(columns) + size_t(c)] = true;
        }
    }
    const bool oddEven = area.fillRule() == Qt::OddEvenFill;
    std::vector<std::pair<double, int>> crossings;
    for (int r = 0; r < rows; ++r) {
        const double y = top + (r + 0.5) * edge;
        crossings.clear();
        for (const Edge& e : edges)
            if ((e.a.y() <= y) != (e.b.y() <= y))
                crossings.push_back({e.a.x() + (y - e.a.y()) * (e.b.x() - e.a.x()) / (e.b.y() - e.a.y()),
                                     e.b.y() > e.a.y() ? 1 : -1});
        std::sort(crossings.begin(), crossings.end());
        size_t next = 0;
        int winding = 0;
        int count = 0;
        for (int c = 0; c < columns; ++c) {
            const double x = left + (c + 0.5) * edge;
            for (; next < crossings.size() && crossings[next].first < x; ++next) {
                winding += crossings[next].second;
                ++count;
            }
            if (oddEven ? count % 2 : winding != 0)
                met[size_t(r) * size_t(columns) + size_t(c)] = true;
        }
    }
    return met;
}

} // namespace

bool paint_in_tiles(Document* document, const QRect& reach, const QPainterPath& area,
                    const std::function<void(QPainter&)>& draw)
{
    if (reach.isEmpty())
        return true;
    const int edge = History::tileEdge;
    const int firstColumn = reach.left() / edge;
    const int columns = reach.right() / edge - firstColumn + 1;
    const int firstRow = reach.top() / edge;
    const int rows = reach.bottom() / edge - firstRow + 1;
    const std::vector<bool> met = tiles_met(area, firstColumn, columns, firstRow, rows);
    // Runs along tile rows, top to bottom and left to right: the order a
    // region keeps its rectangles in.
    std::vector<QRect> runs;
    for (int r = 0; r < rows; ++r) {
        int runStart = -1;
        for (int c = 0; c <= columns; ++c) {
            const bool isMet = c < columns && met[size_t(r) * size_t(columns) + size_t(c)];
            if (isMet && runStart < 0)
                runStart = c;
            if (isMet || runStart < 0)
                continue;
            runs.push_back(QRect((firstColumn + runStart) * edge, (firstRow + r) * edge, (c - runStart) * edge, edge)
                           & reach);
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
