#include "document.h"
#include "drawdablayer.h"
#include "filltool.h"
#include "linetool.h"
#include "magicwandtool.h"
#include "memorypool.h"
#include "paintgradient.h"
#include "paintintiles.h"
#include "pictures.h"
#include "roundpen.h"
#include "sizes.h"
#include "squarepensegment.h"
#include "strokecoverage.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

// The tools that need a canvas cannot be made here (no widgets in this
// binary); these benchmarks call what the tools call, on a document or an
// image of their own.

namespace {

QImage uniform(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff336699);
    return image;
}

// Moves a little way at a time, as a drag does, wrapping inside the picture.
QPointF drag_position(int64_t i, const QSize& size, int margin)
{
    const int64_t spanX = size.width() - 2 * margin;
    const int64_t spanY = size.height() - 2 * margin;
    return QPointF(double(margin + (i * 3) % spanX) + 0.25, double(margin + ((i * 3) / spanX * 7 + i) % spanY));
}

// A 2000 px ellipse's 1 px outline in the middle of a picture of `size`.
QPainterPath ellipse_ring(const QSize& size)
{
    const QRectF box(size.width() / 2 - 1000, size.height() / 2 - 700, 2000, 1400);
    QPainterPath ring;
    ring.addEllipse(box);
    ring.addEllipse(box.adjusted(1, 1, -1, -1));
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

} // namespace

// A fill of the whole picture (one colour, all of it connected), as a click
// does it: the region, the filled copy of the layer and the document's edit
// taking it whole. Undone between runs, untimed. Args: width, height.
static void BM_Tools_FillWhole(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Document document(uniform(size));
    document.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FillTool::fill(&document, QPoint(10, 10), QColor(200, 40, 90), 64, 100, false));
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tools_FillWhole)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}); })
    ->Unit(benchmark::kMillisecond);

// The same fill's region alone (the flood fill the wand also runs).
static void BM_Tools_FillWholeRegion(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage image = uniform(size);
    QImage region(size, QImage::Format_MonoLSB);
    for (auto _ : state) {
        region.fill(0);
        benchmark::DoNotOptimize(FillTool::fillRegion(image, QPoint(10, 10), 64, false, region));
    }
}
BENCHMARK(BM_Tools_FillWholeRegion)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}); })
    ->Unit(benchmark::kMillisecond);

// The whole click of a fill at (1900, 1500) of the waves, tolerance 64,
// through the document, undone outside the timing. Args: width, height.
static void fill_click(benchmark::State& state, bool everywhere)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Document document(pictures::waves(size.width(), size.height()));
    document.start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FillTool::fill(&document, QPoint(1900, 1500), QColor(200, 40, 90), 64, 100, everywhere));
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}

// A fill of a typical area: the wave BM_Wand_Click selects (4000 x 3000).
static void BM_Tools_FillTypical(benchmark::State& state)
{
    fill_click(state, false);
}
BENCHMARK(BM_Tools_FillTypical)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Unit(benchmark::kMillisecond);

// A Shift+click fill of every similar pixel of the picture.
static void BM_Tools_FillEverywhere(benchmark::State& state)
{
    fill_click(state, true);
}
BENCHMARK(BM_Tools_FillEverywhere)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}); })
    ->Unit(benchmark::kMillisecond);

// The gradient's pixel work over the whole picture, on thread_count()
// threads. Arg 0: 0 linear, 1 radial; then width, height.
static void BM_Tools_GradientWork(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const GradientShape shape = state.range(0) ? GradientShape::Radial : GradientShape::Linear;
    for (auto _ : state) {
        paint_gradient(image, image.rect(), shape, QPoint(100, 200), QPoint(size.width() - 300, size.height() - 50),
                       0xffc8285a, 0xff0a64fa);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tools_GradientWork)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0}, {1}}); })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The whole gradient commit as the tool does it between two opaque colours:
// a picture-sized result from the pool, the pixel work, the document's edit
// taking the result whole in the old picture's place. Args: width, height.
static void BM_Tools_GradientCommit(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Document document(pictures::waves(size.width(), size.height()));
    document.start();
    for (auto _ : state) {
        QImage result = MemoryPool::instance().takeImage(size, QImage::Format_ARGB32_Premultiplied);
        paint_gradient(result, result.rect(), GradientShape::Linear, QPoint(100, 200),
                       QPoint(size.width() - 300, size.height() - 50), 0xffc8285a, 0xff0a64fa);
        DocumentEdit edit = document.edit(QRect());
        benchmark::DoNotOptimize(edit.applyResult(std::move(result), QPainter::CompositionMode_Source));
        state.PauseTiming();
        document.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Tools_GradientCommit)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}); })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The figures of the commit benchmarks: 0 a 2000 px diagonal line 3 px wide,
// 1 a 2000 x 1400 ellipse's 1 px outline, in the middle of the picture.
QPainterPath figure(int64_t kind, const QSize& size)
{
    if (kind == 1)
        return ellipse_ring(size);
    LineTool line;
    line.setWidth(3);
    const QPoint centre(size.width() / 2, size.height() / 2);
    return line.outline(centre - QPoint(707, 707), centre + QPoint(707, 707));
}

} // namespace

// Drawing a figure into the picture alone, with a painter clipped to its box.
// Arg 0: the figure; then width, height.
static void BM_Tools_FigureDraw(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    QImage image = uniform(size);
    const QPainterPath path = figure(state.range(0), size);
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setClipRect(box);
        painter.fillPath(path, QColor(200, 40, 90));
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tools_FigureDraw)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}, {{0}, {1}}); })
    ->Unit(benchmark::kMillisecond);

// The same figure committed as the tools do: one edit, painted into the runs
// of tiles it meets (which the history saves first). Undone between runs,
// untimed. Arg 0: the figure; then width, height.
static void BM_Tools_FigureCommit(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    Document document(uniform(size));
    document.start();
    const QPainterPath path = figure(state.range(0), size);
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    qint64 saved = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paint_in_tiles(&document, box, path,
                                                [&](QPainter& painter) { painter.fillPath(path, QColor(200, 40, 90)); }));
        state.PauseTiming();
        saved = document.historyBytes();
        document.undo();
        state.ResumeTiming();
    }
    state.counters["savedMB"] = double(saved) / (1 << 20);
}
BENCHMARK(BM_Tools_FigureCommit)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}, {{0}, {1}}); })
    ->Unit(benchmark::kMillisecond);

// The preview of a 2000 px ellipse while it is dragged over a 1920 x 1080
// view showing the whole picture fitted: the tool's part of a frame, the
// ring drawn through the view's window onto the frame. Args: width, height.
static void BM_Tools_EllipsePreview(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    frame.fill(0xff808080);
    const QPainterPath ring = ellipse_ring(size);
    // The picture's aspect is 4:3: fitted, its height fills the view.
    const double scale = double(size.height()) / frame.height();
    const QRect window(int(-(frame.width() * scale - size.width()) / 2), 0, int(frame.width() * scale),
                       size.height());
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setWindow(window);
        painter.fillPath(ring, QColor(200, 40, 90));
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tools_EllipsePreview)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Unit(benchmark::kMillisecond);

// One pencil move (a few pixels, as a drag makes them) of a square pen:
// the segment, the stroke's coverage, the drawing. A stroke lasts one sweep
// across the picture; the next starts afresh (untimed), with a click, so
// that each move reaches pixels its stroke has not covered yet, as a drag's
// do. Args: size, width, height.
static void BM_Tools_PencilDab(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    QImage image = uniform(size);
    const int edge = int(state.range(0));
    StrokeCoverage coverage;
    coverage.start(size);
    int64_t i = 0;
    QPoint last = drag_position(0, size, edge).toPoint();
    for (auto _ : state) {
        const QPoint to = drag_position(++i, size, edge).toPoint();
        if (to.x() < last.x()) {
            state.PauseTiming();
            coverage.start(size);
            last = to;
            state.ResumeTiming();
        }
        QPoint topLeft;
        QImage layer = square_pen_segment(last, to, edge, 0xff000000, &topLeft);
        coverage.claim(layer, topLeft, 0.8, 0xffc8285a);
        QPainter painter(&image);
        draw_dab_layer(painter, topLeft, layer);
        painter.end();
        last = to;
        benchmark::ClobberMemory();
    }
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tools_PencilDab)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}, {{15}, {64}}); })
    ->Unit(benchmark::kMicrosecond);

// One eraser move of a round pen of radius `size`, hard or soft, in strokes
// as for BM_Tools_PencilDab. Args: size, soft (0, 1), width, height.
static void BM_Tools_EraserDab(benchmark::State& state)
{
    const QSize size(int(state.range(2)), int(state.range(3)));
    QImage image = uniform(size);
    const int radius = int(state.range(0));
    StrokeCoverage coverage;
    coverage.start(size);
    int64_t i = 0;
    QPointF last = drag_position(0, size, radius + 2);
    for (auto _ : state) {
        const QPointF to = drag_position(++i, size, radius + 2);
        if (to.x() < last.x()) {
            state.PauseTiming();
            coverage.start(size);
            last = to;
            state.ResumeTiming();
        }
        QPoint topLeft;
        const QImage layer =
            coverage.claim(RoundPen(last, to, 2.0 * radius, state.range(1) != 0), 0.8, 0xff000000, &topLeft);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        draw_dab_layer(painter, topLeft, layer);
        painter.end();
        last = to;
        benchmark::ClobberMemory();
    }
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tools_EraserDab)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo}, {{15, 0}, {15, 1}, {100, 0}, {100, 1}});
    })
    ->Unit(benchmark::kMicrosecond);
