#include "bumpfilter.h"
#include "canvas.h"
#include "filterpreview.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "pictures.h"
#include "renderpreview.h"
#include "samplegrid.h"
#include "sizes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

// The live preview of the parameter dialogs for a 1920 x 1080 view of a
// picture: one update (render_preview for a new value) at zoom 1 on a window
// in the middle of the picture, and with the whole picture fitted to the view
// (zoomed out). Arguments: zoomed out (0 or 1), width, height.
//
// BM_Preview_Dialog measures the GUI thread while previews compute: a canvas
// of the view's size shows the previews of 20 values set in quick succession,
// and the longest gap between two passes of its event loop is reported as
// max_stall_ms, with the processor time the GUI thread spent in it as
// stall_busy_ms (the rest it waited or was kept off a core).

namespace {

constexpr int viewWidth = 1920;
constexpr int viewHeight = 1080;

const QImage& picture_for(const benchmark::State& state)
{
    static std::map<std::pair<int, int>, QImage> pictures;
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    QImage& image = pictures[{width, height}];
    if (image.isNull())
        image = pictures::photo(width, height);
    return image;
}

SampleGrid view_grid(const benchmark::State& state, const QImage& picture)
{
    if (!state.range(0)) {
        const QRect middle((picture.width() - viewWidth) / 2, (picture.height() - viewHeight) / 2, viewWidth,
                           viewHeight);
        return SampleGrid::forView(middle & picture.rect(), 1.0);
    }
    const double zoom = std::min(double(viewWidth) / picture.width(), double(viewHeight) / picture.height());
    return SampleGrid::forView(picture.rect(), zoom);
}

// The processor time the calling thread has used.
qint64 thread_cpu_ns()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Updates alternate between two values, so that none repeats the last.
void bench_update(benchmark::State& state, const Filter& filter, int first, int second)
{
    const QImage& picture = picture_for(state);
    const SampleGrid grid = view_grid(state, picture);
    // The first preview of a session draws the mosaic's random numbers.
    render_preview(filter, picture, QImage(), grid, {first});
    render_preview(filter, picture, QImage(), grid, {second});
    bool odd = false;
    for (auto _ : state) {
        QImage piece = render_preview(filter, picture, QImage(), grid, {odd ? first : second});
        benchmark::DoNotOptimize(piece.constBits());
        odd = !odd;
    }
    state.counters["samples"] = double(grid.columns.size() * grid.rows.size());
}

void BM_Preview_Boost(benchmark::State& state)
{
    bench_update(state, MorlifyFilter(nullptr), 25, 60);
}

void BM_Preview_Relief(benchmark::State& state)
{
    bench_update(state, BumpFilter(nullptr), 50, -50);
}

void BM_Preview_TileSqueeze(benchmark::State& state)
{
    bench_update(state, MorlonimateFilter(nullptr), 0, 0);
}

void BM_Preview_Mosaic(benchmark::State& state)
{
    bench_update(state, MorlelateFilter(nullptr), 16, 17);
}

void BM_Preview_Dialog(benchmark::State& state)
{
    const QImage& picture = picture_for(state);
    QWidget host;
    auto* canvas = new Canvas(picture, &host);
    host.resize(viewWidth, viewHeight);
    canvas->resize(viewWidth, viewHeight);
    canvas->init();
    host.show();
    canvas->resetView();
    if (state.range(0))
        canvas->zoom(std::min(double(viewWidth) / picture.width(), double(viewHeight) / picture.height()));
    QCoreApplication::processEvents();
    const BumpFilter relief(nullptr);

    double maxStall = 0;
    double maxStallBusy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The picture, shown again when the last iteration's preview went.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        FilterPreview preview(relief, canvas, {50}, true);
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        qint64 lastBusy = thread_cpu_ns();
        int value = 50;
        while (value < 70 || preview.isBusy()) {
            if (value < 70)
                preview.setSettings({++value});
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.nsecsElapsed();
            const qint64 busy = thread_cpu_ns();
            if ((now - last) / 1e6 > maxStall) {
                maxStall = (now - last) / 1e6;
                maxStallBusy = (busy - lastBusy) / 1e6;
            }
            last = now;
            lastBusy = busy;
        }
        preview.waitUntilIdle();
        QCoreApplication::processEvents();
    }
    state.counters["max_stall_ms"] = maxStall;
    state.counters["stall_busy_ms"] = maxStallBusy;
}

void preview_sizes(benchsizes::Benchmark* b)
{
    benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0}, {1}});
}

} // namespace

BENCHMARK(BM_Preview_Boost)->Apply(preview_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Relief)->Apply(preview_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_TileSqueeze)->Apply(preview_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Mosaic)->Apply(preview_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Dialog)->Apply(preview_sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
