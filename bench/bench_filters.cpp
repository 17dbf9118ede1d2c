#include "brushtool.h"
#include "bumpfilter.h"
#include "canvas.h"
#include "feedbackrandom.h"
#include "filterrunner.h"
#include "invertfilter.h"
#include "mainwindow.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "pictures.h"
#include "procstatus.h"
#include "selectrect.h"
#include "sizes.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// Each filter's pixel work alone (into a result image reused between
// iterations), and its whole menu command: run(canvas, true) on a real canvas,
// i.e. undo snapshot, working image, pixel work, progress dialog (present, not
// shown) and applyImageWithMask, with and without a rectangular selection.
// Arguments: [selection,] width, height.

namespace {

bool every_step(int)
{
    return true;
}

// The photo of the benchmark's size, built once per size.
const QImage& photo_for(const benchmark::State& state, int first)
{
    static std::map<std::pair<int, int>, QImage> photos;
    const int width = int(state.range(first));
    const int height = int(state.range(first + 1));
    QImage& image = photos[{width, height}];
    if (image.isNull())
        image = pictures::photo(width, height);
    return image;
}

void set_bytes(benchmark::State& state, const QImage& image)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
}

// The pixel work of `filter` for `value`, into one result image.
void bench_work(benchmark::State& state, const Filter& filter, int value)
{
    const QImage& source = photo_for(state, 0);
    QImage result;
    filter.apply(source, result, {value}, every_step);
    for (auto _ : state) {
        filter.apply(source, result, {value}, every_step);
        benchmark::DoNotOptimize(result.constBits());
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

// One command per iteration on the same starting image: the step is undone
// outside the timing, so the history stays at its steady state (the next
// snapshot reuses the undone image's buffer). One untimed run first: the
// first command of a session also pays for mapping the working image.
void bench_command(benchmark::State& state, Filter& filter)
{
    const QImage& source = photo_for(state, 1);
    Canvas canvas(source);
    canvas.init();
    if (state.range(0)) {
        select_rect(&canvas, QRect(source.width() / 4, source.height() / 4, source.width() / 2, source.height() / 2));
        canvas.maskRegion();
    }
    FilterRunner runner(nullptr, nullptr);
    MorlelateFilter::generator().seed(1);
    runner.repeat(&filter, &canvas);
    canvas.undo();
    for (auto _ : state) {
        runner.repeat(&filter, &canvas);
        state.PauseTiming();
        canvas.undo();
        state.ResumeTiming();
    }
    set_bytes(state, source);
}

void BM_Filter_Invert_Work(benchmark::State& state)
{
    bench_work(state, InvertFilter(nullptr), 0);
}

void BM_Filter_Mosaic_Work(benchmark::State& state)
{
    MorlelateFilter filter(nullptr);
    MorlelateFilter::generator().seed(1);
    bench_work(state, filter, 16);
}

void BM_Filter_Boost_Work(benchmark::State& state)
{
    bench_work(state, MorlifyFilter(nullptr), 25);
}

// The boost for a value whose tables are not kept: each iteration a value
// the last few did not use, so its tables are built first.
void BM_Filter_Boost_NewValue(benchmark::State& state)
{
    const MorlifyFilter filter(nullptr);
    const QImage& source = photo_for(state, 0);
    QImage result;
    filter.apply(source, result, {1}, every_step);
    int value = 1;
    for (auto _ : state) {
        value = value % 100 + 1;
        filter.apply(source, result, {value}, every_step);
        benchmark::DoNotOptimize(result.constBits());
        benchmark::ClobberMemory();
    }
    set_bytes(state, source);
}

void BM_Filter_Relief_Work(benchmark::State& state)
{
    bench_work(state, BumpFilter(nullptr), 50);
}

void BM_Filter_Tile_Work(benchmark::State& state)
{
    bench_work(state, MorlonimateFilter(nullptr), 0);
}

// The process's peak resident memory so far (VmHWM), in MB.
double peak_megabytes()
{
    return process_status_bytes("VmHWM") / (1024 * 1024);
}

void send_mouse(QWidget* widget, QEvent::Type type, const QPoint& position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Peak memory of the whole program: the main window opens a photo from a PNG
// file, then 25 brush strokes of 10 dabs each go through the canvas's mouse
// events; each stroke takes one undo snapshot. Run it alone
// (--benchmark_filter=BM_Memory) so that no other benchmark has raised the
// peak. Counters: peak before opening, after opening, after the strokes, and
// the growth over the opened document in images of the photo's size.
void BM_Memory_OpenAndStrokes(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    pictures::photo(size.width(), size.height()).save(path);
    const double imageMegabytes = double(size.width()) * size.height() * 4 / (1024 * 1024);
    for (auto _ : state) {
        const double start = peak_megabytes();
        MainWindow window;
        window.resize(1280, 800);
        window.show();
        if (!window.openFile(path)) {
            state.SkipWithError("cannot open the photo");
            return;
        }
        QApplication::processEvents();
        Canvas* canvas = window.canvas();
        const double opened = peak_megabytes();
        window.setDrawColor(QColor(200, 40, 90));
        BrushTool tool;
        tool.setHost(&window);
        canvas->pushTool(&tool);
        for (int stroke = 0; stroke < 25; ++stroke) {
            const QPoint from(40 + stroke * 20, 60 + stroke * 10);
            send_mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
            for (int dab = 1; dab < 10; ++dab)
                send_mouse(canvas, QEvent::MouseMove, from + QPoint(dab * 15, dab * 7), Qt::LeftButton);
            send_mouse(canvas, QEvent::MouseButtonRelease, from + QPoint(135, 63), Qt::NoButton);
        }
        const double painted = peak_megabytes();
        state.counters["start_MB"] = start;
        state.counters["opened_MB"] = opened;
        state.counters["painted_MB"] = painted;
        state.counters["undo_steps"] = canvas->undoCount();
        state.counters["growth_images"] = (painted - opened) / imageMegabytes;
        canvas->popTool();
    }
}

template<typename F>
void BM_Filter_Command(benchmark::State& state)
{
    F filter(nullptr);
    bench_command(state, filter);
}

void image_sizes(benchsizes::Benchmark* b)
{
    benchsizes::every_size(b);
    b->Unit(benchmark::kMillisecond);
}

void command_sizes(benchsizes::Benchmark* b)
{
    for (int64_t selection : {0, 1})
        benchsizes::at_sizes(b, benchsizes::allSizes, {{selection}});
    b->ArgNames({"selection", "", ""})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Filter_Invert_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Tile_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Relief_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Boost_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Boost_NewValue)->Apply(image_sizes);
BENCHMARK(BM_Filter_Mosaic_Work)->Apply(image_sizes);
BENCHMARK(BM_Memory_OpenAndStrokes)->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Command<InvertFilter>)->Name("BM_Filter_Invert_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlonimateFilter>)->Name("BM_Filter_Tile_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<BumpFilter>)->Name("BM_Filter_Relief_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlifyFilter>)->Name("BM_Filter_Boost_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlelateFilter>)->Name("BM_Filter_Mosaic_Command")->Apply(command_sizes);
