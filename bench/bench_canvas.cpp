#include "canvas.h"
#include "ellipsetool.h"
#include "pictures.h"
#include "sizes.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>

// Canvas costs: the undo snapshot every edit takes, the outline rebuild every
// view change makes while something is selected, and the whole-widget repaint
// of every pointer move and ants tick. Each takes the image's width and
// height as its last two arguments.

namespace {

const QSize screen(1920, 1080);

// A large irregular selection: a big ellipse with bites taken out of it and
// blobs scattered around it.
QBitmap irregular_selection(const QSize& size)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(size.width() / 10, size.height() / 10, size.width() * 4 / 5,
                              size.height() * 4 / 5));
    QRandomGenerator random(42);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(i % 3 ? Qt::color1 : Qt::color0);
        const int r = random.bounded(3, 40);
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())), r,
                            r * random.bounded(1, 3));
    }
    painter.end();
    return mask;
}

// A canvas as the main window sets it up, at screen size, 1:1 and centred.
// Hidden: the benchmarks paint it with render().
void set_up(Canvas& canvas)
{
    canvas.resize(screen);
    canvas.init();
    canvas.resetView();
}

void BM_Canvas_UndoSnapshot(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Canvas canvas(pictures::ramps(size));
    set_up(canvas);
    for (int i = 0; i < 20; ++i)
        canvas.undoSnapshot(); // a full history: every snapshot drops the oldest
    for (auto _ : state) {
        canvas.undoSnapshot();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * canvas.image().sizeInBytes());
}
BENCHMARK(BM_Canvas_UndoSnapshot)
    ->Apply(benchsizes::every_size)
    ->Unit(benchmark::kMillisecond);

// What a snapshot costs without a buffer to reuse: a copy into freshly
// allocated (and page-faulted) memory.
void BM_Canvas_FreshImageCopy(benchmark::State& state)
{
    const QImage image = pictures::ramps(QSize(int(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
}
BENCHMARK(BM_Canvas_FreshImageCopy)
    ->Apply(benchsizes::every_size)
    ->Unit(benchmark::kMillisecond);

// Arguments: zoom in percent, image width, image height.
void BM_Canvas_OutlineRebuild(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    Canvas canvas(pictures::ramps(size));
    set_up(canvas);
    canvas.mask() = irregular_selection(size);
    canvas.updateMaskStuff();
    canvas.zoom(double(state.range(0)) / 100);
    for (auto _ : state) {
        canvas.updateMaskStuff();
        benchmark::DoNotOptimize(canvas.outline());
    }
}
BENCHMARK(BM_Canvas_OutlineRebuild)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo}, {{100}, {400}, {750}, {37}, {6}});
    })
    ->Unit(benchmark::kMillisecond);

// Sets `canvas` up for the repaint benchmarks (arguments: 0 = zoomed out to
// fit the widget, else zoom in percent; 1 = ants around a selection) and
// renders it once, as after a view change, which builds the outline; returns
// the frame the repaints render into.
QImage repaint_set_up(Canvas& canvas, const benchmark::State& state)
{
    const QSize size = canvas.image().size();
    set_up(canvas);
    if (state.range(1)) {
        canvas.mask() = irregular_selection(size);
        canvas.updateMaskStuff();
    }
    const double fit = std::min(double(screen.width()) / size.width(),
                                double(screen.height()) / size.height());
    canvas.zoom(state.range(0) ? double(state.range(0)) / 100 : fit);
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    return frame;
}

// One ants tick at 1920 x 1080. Arguments: 0 = zoomed out to fit the widget,
// else zoom in percent; 1 = ants around a selection; image width, image height.
void BM_Canvas_Repaint(benchmark::State& state)
{
    Canvas canvas(pictures::ramps(QSize(int(state.range(2)), int(state.range(3)))));
    QImage frame = repaint_set_up(canvas, state);
    for (auto _ : state) {
        canvas.wormTimeout(); // each frame is an ants tick: the stripes move on
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_Canvas_Repaint)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0, 0}, {0, 1}, {400, 0}, {400, 1}});
    })
    ->Unit(benchmark::kMillisecond);

// A repaint of a picture that changed since the last one, as on every frame
// of a brush stroke: one pixel is written before each. Arguments as for
// BM_Canvas_Repaint.
void BM_Canvas_RepaintChanged(benchmark::State& state)
{
    Canvas canvas(pictures::ramps(QSize(int(state.range(2)), int(state.range(3)))));
    QImage frame = repaint_set_up(canvas, state);
    const QPoint dab = canvas.visibleImageRect().center();
    bool odd = false;
    for (auto _ : state) {
        auto* pixel = reinterpret_cast<quint32*>(canvas.image().scanLine(dab.y())) + dab.x();
        *pixel = (odd = !odd) ? 0xff102030u : 0xff302010u;
        canvas.wormTimeout();
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_Canvas_RepaintChanged)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0, 0}, {0, 1}, {400, 0}, {400, 1}});
    })
    ->Unit(benchmark::kMillisecond);

// The colours a drawing tool asks its window for; nothing else.
class PaintingHost : public ToolHost
{
public:
    QColor drawColor() const override { return QColor(200, 40, 90); }
    void setDrawColor(const QColor&) override {}
    QColor secondColor() const override { return Qt::white; }
    void setSecondColor(const QColor&) override {}
    void setStatus(const QString&) override {}
    void showLowMemory() override {}
    void toolSettingChanged(const Tool*) override {}
};

// A frame of the canvas while a 2000 x 1400 ellipse (outline, 3 px) is
// dragged over the picture, fitted to a 1920 x 1080 view: the picture part
// and the figure's preview, its end a pixel further on each frame, as a drag
// moves it. Arguments: image width, image height.
void BM_Canvas_EllipseDragFrame(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Canvas canvas(pictures::ramps(size));
    set_up(canvas);
    canvas.zoom(std::min(double(screen.width()) / size.width(), double(screen.height()) / size.height()));
    PaintingHost host;
    EllipseTool tool;
    tool.setHost(&host);
    tool.setWidth(3);
    canvas.pushTool(&tool);
    const QPointF start(size.width() / 2 - 1000, size.height() / 2 - 700);
    tool.mousePressEvent(QPoint(), start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    int64_t i = 0;
    for (auto _ : state) {
        const QPointF end = start + QPointF(2000 - (i++ & 7), 1400);
        tool.mouseMoveEvent(QPoint(), end, Qt::LeftButton, Qt::NoModifier);
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The frame's pixels of the figure's colour: the preview was drawn.
    int64_t figure = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            figure += frame.pixel(x, y) == host.drawColor().rgb();
    state.counters["figurePixels"] = double(figure);
}
BENCHMARK(BM_Canvas_EllipseDragFrame)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Unit(benchmark::kMillisecond);

// What the toolkit alone takes for the picture part of that repaint: the same
// view drawn with a window-mapped drawImage into a frame, no background, tool
// or ants. Arguments: zoom as for BM_Canvas_Repaint, image width, height.
void BM_Canvas_QtDrawImage(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    Canvas canvas(pictures::ramps(size));
    set_up(canvas);
    const double fit = std::min(double(screen.width()) / size.width(),
                                double(screen.height()) / size.height());
    canvas.zoom(state.range(0) ? double(state.range(0)) / 100 : fit);
    const QRectF view = canvas.viewRect();
    const QRect window(qRound(view.x()), qRound(view.y()), qRound(view.width()), qRound(view.height()));
    const QRect source = window.intersected(canvas.image().rect());
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setWindow(window);
        painter.drawImage(QRectF(source), canvas.image(), QRectF(source));
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_Canvas_QtDrawImage)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0}, {400}});
    })
    ->Unit(benchmark::kMillisecond);

} // namespace
