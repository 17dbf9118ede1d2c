#include "createbrush.h"
#include "brushreference.h"
#include "brushtool.h"
#include "sizes.h"
#include "texttool.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <benchmark/benchmark.h>

// The painting tools need a canvas (a widget) for draw(const QPointF&), which
// this binary's QGuiApplication cannot create; the benchmarks therefore do
// what that call does per dab: open a painter on the image, clip it to the
// selection's region when there is one, paint, close the painter.

namespace {

// A rectangular selection over the middle of the image, as the canvas turns
// its mask into a clip region.
QRegion centre_selection(const QSize& size)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2),
                     Qt::color1);
    painter.end();
    return QRegion(mask);
}

// Dab positions spread over the image, the same sequence on every run.
QPointF position(int64_t i, const QSize& size)
{
    const int64_t x = (i * 37) % size.width();
    const int64_t y = (i * 53) % size.height();
    return QPointF(double(x) + 0.25, double(y) + 0.5);
}

// Grows a fresh brush from size 15 to `size` with the tool's own steps.
void grow_to(BrushTool& tool, int size)
{
    while (tool.size() < size)
        tool.resize(1);
}

} // namespace

// Args: brush size, selection (0 or 1), image width, image height.
static void BM_Painting_BrushDab(benchmark::State& state)
{
    const QSize size(int(state.range(2)), int(state.range(3)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xffffffff);
    const bool selected = state.range(1) != 0;
    const QRegion selection = selected ? centre_selection(size) : QRegion();
    BrushTool tool;
    grow_to(tool, int(state.range(0)));
    tool.setOpacity(80);
    const QColor colour(200, 40, 90);
    int64_t i = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        if (selected)
            painter.setClipRegion(selection, Qt::ReplaceClip);
        tool.paintDab(&painter, position(i++, size), colour);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["dabs"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Painting_BrushDab)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::small, benchsizes::photo}, {{15, 0}, {15, 1}, {100, 0}, {100, 1}});
    })
    ->Unit(benchmark::kMicrosecond);

// Args: point size, image width, image height.
static void BM_Painting_TextStamp(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xffffffff);
    TextTool tool;
    tool.resize((int(state.range(0)) - tool.font().pointSize()) / 2);
    const QColor colour(20, 90, 200);
    int64_t i = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        tool.draw(&painter, position(i++, size), 1.0, colour);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["stamps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Painting_TextStamp)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::small, benchsizes::photo}, {{72}, {200}});
    })
    ->Unit(benchmark::kMicrosecond);

// Arg: stamp size, for the 512 x 512 brush shape.
// Real time: the smooth scale spreads its work over worker threads.
static void BM_Painting_CreateBrush(benchmark::State& state)
{
    const QBitmap shape(QString(":/data/morl_bitmap.png"));
    const QColor colour(200, 40, 90, 160);
    for (auto _ : state)
        benchmark::DoNotOptimize(create_brush(shape, colour, int(state.range(0))));
}
BENCHMARK(BM_Painting_CreateBrush)->Arg(15)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same stamp through a clip region, for comparison.
static void BM_Painting_CreateBrushClipFill(benchmark::State& state)
{
    const QBitmap shape(QString(":/data/morl_bitmap.png"));
    const QColor colour(200, 40, 90, 160);
    for (auto _ : state)
        benchmark::DoNotOptimize(clipped_fill_brush(shape, colour, int(state.range(0))));
}
BENCHMARK(BM_Painting_CreateBrushClipFill)->Arg(15)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);
