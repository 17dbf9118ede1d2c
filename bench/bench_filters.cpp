#include "brushtool.h"
#include "bumpfilter.h"
#include "canvas.h"
#include "invertfilter.h"
#include "mainwindow.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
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

// A photo-like picture: a smooth colour gradient with sensor-like noise over
// the left half, flat patches (white, grey, sky blue, skin) at the top right,
// a fine noisy texture at the bottom right. The same pixels on every call.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 29) - 4;
            int r, g, b;
            if (x < width / 2) {
                r = 40 + 180 * x / width + noise;
                g = 60 + 150 * y / height + noise;
                b = 200 - 120 * (x + y) / (width + height) + noise;
            } else if (y < height / 2) {
                static const QRgb patches[4] = {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(110, 160, 220),
                                                qRgb(224, 172, 140)};
                const QRgb patch = patches[((x * 8 / width) + (y * 8 / height)) % 4];
                r = qRed(patch);
                g = qGreen(patch);
                b = qBlue(patch);
            } else {
                const int t = int(state >> 24);
                r = t;
                g = (t * 3 + 40) & 0xff;
                b = 255 - t;
            }
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// The photo of the benchmark's size, built once per size.
const QImage& photo_for(const benchmark::State& state, int first)
{
    static std::map<std::pair<int, int>, QImage> photos;
    const int width = int(state.range(first));
    const int height = int(state.range(first + 1));
    QImage& image = photos[{width, height}];
    if (image.isNull())
        image = photo(width, height);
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
    filter.apply(source, result, value, every_step);
    for (auto _ : state) {
        filter.apply(source, result, value, every_step);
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
        QPainter painter(&canvas.mask());
        painter.fillRect(QRect(source.width() / 4, source.height() / 4, source.width() / 2, source.height() / 2),
                         Qt::color1);
        painter.end();
        canvas.updateMaskStuff();
        canvas.maskRegion();
    }
    std::srand(1);
    filter.run(&canvas, true);
    canvas.undo();
    for (auto _ : state) {
        filter.run(&canvas, true);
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
    std::srand(1);
    bench_work(state, filter, 16);
}

void BM_Filter_Boost_Work(benchmark::State& state)
{
    bench_work(state, MorlifyFilter(nullptr), 25);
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
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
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
    photo(size.width(), size.height()).save(path);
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
        Canvas* canvas = window.document();
        const double opened = peak_megabytes();
        window.setDrawColor(QColor(200, 40, 90));
        BrushTool tool;
        tool.setMainWindow(&window);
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

void image_sizes(benchmark::internal::Benchmark* b)
{
    b->Args({800, 600})->Args({4000, 3000})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
}

void command_sizes(benchmark::internal::Benchmark* b)
{
    for (int selection : {0, 1})
        b->Args({selection, 800, 600})->Args({selection, 4000, 3000})->Args({selection, 8000, 6000});
    b->ArgNames({"selection", "", ""})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Filter_Invert_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Tile_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Relief_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Boost_Work)->Apply(image_sizes);
BENCHMARK(BM_Filter_Mosaic_Work)->Apply(image_sizes);
BENCHMARK(BM_Memory_OpenAndStrokes)->Args({4000, 3000})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Command<InvertFilter>)->Name("BM_Filter_Invert_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlonimateFilter>)->Name("BM_Filter_Tile_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<BumpFilter>)->Name("BM_Filter_Relief_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlifyFilter>)->Name("BM_Filter_Boost_Command")->Apply(command_sizes);
BENCHMARK(BM_Filter_Command<MorlelateFilter>)->Name("BM_Filter_Mosaic_Command")->Apply(command_sizes);
