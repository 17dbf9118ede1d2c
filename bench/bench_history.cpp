#include "brushtool.h"
#include "canvas.h"
#include "filterrunner.h"
#include "invertfilter.h"
#include "mainwindow.h"
#include "pictures.h"
#include "procstatus.h"
#include "sizes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include <sys/resource.h>

// What the undo history costs: a whole-picture snapshot while the history
// fills, a dab step, undo and redo of both, a whole invert command in each of
// the first commands of a session, and the memory the history holds after a
// session of strokes or filters. Every benchmark on an image takes its width
// and height as its last two arguments.

namespace {

const QSize screen(1920, 1080);

double elapsed_ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double resident_bytes()
{
    return process_status_bytes("VmRSS");
}

// A canvas as the main window sets it up, at screen size, 1:1 and centred.
std::unique_ptr<Canvas> new_canvas(const QSize& size)
{
    auto canvas = std::make_unique<Canvas>(pictures::ramps(size));
    canvas->resize(screen);
    canvas->init();
    canvas->resetView();
    return canvas;
}

// The page faults the calling thread has taken, minor and major.
long thread_page_faults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

QSize size_of(const benchmark::State& state)
{
    return QSize(int(state.range(0)), int(state.range(1)));
}

// The mean cost of each of the 19 whole-picture snapshots that fill a fresh
// history (every one needs memory the history has not held before).
void BM_History_WholeSnapshot_Filling(benchmark::State& state)
{
    const QSize size = size_of(state);
    for (auto _ : state) {
        auto canvas = new_canvas(size);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 19; ++i)
            canvas->undoSnapshot();
        state.SetIterationTime(elapsed_ms(timer) / 19 / 1000);
    }
}
BENCHMARK(BM_History_WholeSnapshot_Filling)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Undo then redo of a whole-picture snapshot step (an untimed edit between
// the rounds keeps the two states different).
void BM_History_UndoRedo_Whole(benchmark::State& state)
{
    auto canvas = new_canvas(size_of(state));
    canvas->undoSnapshot();
    canvas->image().fill(0xff204080);
    for (auto _ : state) {
        canvas->undo();
        canvas->redo();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_History_UndoRedo_Whole)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Unit(benchmark::kMicrosecond);

void send_mouse(QWidget* widget, QEvent::Type type, const QPoint& position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A main window with one picture and the brush at size 30, at 1:1.
struct BrushSession
{
    explicit BrushSession(const QSize& size)
    {
        window.resize(1280, 800);
        window.setCanvas(new Canvas(pictures::ramps(size)));
        QApplication::processEvents();
        canvas = window.canvas();
        window.setDrawColor(QColor(200, 40, 90));
        tool.setHost(&window);
        while (tool.size() < 30)
            tool.resize(1);
        canvas->pushTool(&tool);
    }
    ~BrushSession() { canvas->popTool(); }

    // One stroke of `dabs` dabs from `from`, 8 pixels right and 4 down per move.
    void stroke(const QPoint& from, int dabs)
    {
        send_mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int dab = 1; dab < dabs; ++dab)
            send_mouse(canvas, QEvent::MouseMove, from + QPoint(dab * 8, dab * 4), Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseButtonRelease, from + QPoint(dabs * 8, dabs * 4), Qt::NoButton);
    }

    MainWindow window;
    BrushTool tool;
    Canvas* canvas = nullptr;
};

// A press of the brush: the stroke's step and its first dab.
void BM_History_DabPress(benchmark::State& state)
{
    BrushSession session(size_of(state));
    int i = 0;
    for (auto _ : state) {
        const QPoint at(100 + (i * 37) % 1000, 100 + (i * 53) % 600);
        ++i;
        send_mouse(session.canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
        send_mouse(session.canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
}
BENCHMARK(BM_History_DabPress)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Unit(benchmark::kMicrosecond);

// The step of a 30 x 30 dab alone (the rectangle a dab of size 15 declares),
// the history full: each step also drops the oldest.
void BM_History_DabSnapshot(benchmark::State& state)
{
    auto canvas = new_canvas(size_of(state));
    int i = 0;
    for (auto _ : state) {
        const QRect dab(100 + (i * 37) % 4000, 100 + (i * 53) % 3000, 32, 32);
        ++i;
        canvas->undoSnapshot(dab);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_History_DabSnapshot)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Unit(benchmark::kMicrosecond);

// Undo then redo of a one-dab stroke.
void BM_History_UndoRedo_Dab(benchmark::State& state)
{
    BrushSession session(size_of(state));
    session.stroke(QPoint(300, 200), 1);
    for (auto _ : state) {
        session.canvas->undo();
        session.canvas->redo();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_History_UndoRedo_Dab)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Unit(benchmark::kMicrosecond);

// Resident memory growth after 20 strokes of 50 dabs at size 30, as a
// fraction of one picture. Run it alone (--benchmark_filter=BM_Memory).
void BM_Memory_BrushStrokes(benchmark::State& state)
{
    const QSize size = size_of(state);
    const double pictureBytes = double(size.width()) * size.height() * 4;
    for (auto _ : state) {
        BrushSession session(size);
        const double before = resident_bytes();
        for (int stroke = 0; stroke < 20; ++stroke)
            session.stroke(QPoint(40 + stroke * 30, 40 + stroke * 20), 50);
        state.counters["growth_MB"] = (resident_bytes() - before) / (1024 * 1024);
        state.counters["growth_pictures"] = (resident_bytes() - before) / pictureBytes;
        state.counters["undo_steps"] = session.canvas->undoCount();
    }
}
BENCHMARK(BM_Memory_BrushStrokes)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::large}); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Resident memory growth after 20 invert commands, in pictures.
void BM_Memory_FilterCommands(benchmark::State& state)
{
    const QSize size = size_of(state);
    const double pictureBytes = double(size.width()) * size.height() * 4;
    for (auto _ : state) {
        InvertFilter filter(nullptr);
        FilterRunner runner(nullptr, nullptr);
        auto canvas = new_canvas(size);
        const double before = resident_bytes();
        for (int i = 0; i < 20; ++i)
            runner.repeat(&filter, canvas.get());
        state.counters["growth_pictures"] = (resident_bytes() - before) / pictureBytes;
        state.counters["undo_steps"] = canvas->undoCount();
    }
}
BENCHMARK(BM_Memory_FilterCommands)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Whole invert commands, trigger to the end of the repaint, in a fresh
// session, a pause of the first argument (ms) between commands as between a
// user's key presses (0: back to back): the benchmark's time is the mean of the
// first 25 commands; the counters give commands 1 to 20 one by one (c01 ...
// c20, ms), the slowest of them, the mean of 21 to 25 (the history full) and
// one repaint alone; `path_faults` is the most page faults the calling thread
// took in one of the first 20 commands (memory mapped on the command's path).
void BM_History_InvertSession(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    const auto pause = std::chrono::milliseconds(state.range(0));
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        InvertFilter filter(nullptr);
        FilterRunner runner(nullptr, nullptr);
        auto canvas = new_canvas(size);
        canvas->render(&frame);
        QElapsedTimer timer;
        timer.start();
        canvas->render(&frame);
        const double repaint = elapsed_ms(timer);
        double total = 0;
        double slowest = 0;
        double full = 0;
        long pathFaults = 0;
        for (int command = 1; command <= 25; ++command) {
            std::this_thread::sleep_for(pause);
            const long faultsBefore = thread_page_faults();
            timer.restart();
            runner.repeat(&filter, canvas.get());
            canvas->render(&frame);
            const double ms = elapsed_ms(timer);
            total += ms;
            if (command <= 20) {
                state.counters[QString("c%1").arg(command, 2, 10, QLatin1Char('0')).toStdString()] = ms;
                slowest = std::max(slowest, ms);
                pathFaults = std::max(pathFaults, thread_page_faults() - faultsBefore);
            } else {
                full += ms / 5;
            }
        }
        state.counters["slowest_of_20"] = slowest;
        state.counters["path_faults"] = double(pathFaults);
        state.counters["full_mean"] = full;
        state.counters["repaint"] = repaint;
        state.SetIterationTime(total / 25 / 1000);
    }
}
BENCHMARK(BM_History_InvertSession)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{0}, {40}});
        b->ArgNames({"pause_ms", "", ""});
    })
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
