#include "autosaver.h"
#include "canvas.h"
#include "pictures.h"
#include "recoverycopy.h"
#include "sizes.h"
#include "writerecoverycopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

// Autosave costs: the GUI thread's longest stall while a copy is written, the
// worker's time for the copy in each format, and what the next edit's undo
// snapshot costs when the worker still holds the picture. Each takes the
// image's width and height as its last two arguments.

namespace {

void paint_edit(Canvas* canvas, int i)
{
    canvas->undoSnapshot();
    QPainter painter(&canvas->image());
    painter.fillRect(QRect(10 + i % 100, 10, 40, 40), QColor(200, 30, 90, 150));
}

} // namespace

// The longest time between two passes of the GUI thread's event loop from
// the moment a copy is due until it is written (manual time: that gap). A
// 1 ms timer runs meanwhile; each gap is measured between its ticks.
static void BM_AutoSave_GuiStall(benchmark::State& state)
{
    QStandardPaths::setTestModeEnabled(true);
    Canvas::setHistoryBudget(0);
    Canvas canvas(pictures::photo(int(state.range(0)), int(state.range(1))));
    canvas.init();
    AutoSaver saver;
    saver.setDocument(canvas.document());
    int i = 0;
    for (auto _ : state) {
        paint_edit(&canvas, i++);
        QEventLoop loop;
        QObject::connect(&saver, &AutoSaver::copyWritten, &loop, &QEventLoop::quit);
        QTimer ticker;
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&]() {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        saver.setInterval(1);
        clock.start();
        ticker.start(1);
        loop.exec();
        longest = std::max(longest, clock.nsecsElapsed() - last);
        state.SetIterationTime(double(longest) / 1e9);
    }
    canvas.setChanged(false);
    Canvas::setHistoryBudget(-1);
}
BENCHMARK(BM_AutoSave_GuiStall)
    ->Apply(benchsizes::every_size)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The worker's whole job for one copy: 0 uncompressed TIFF (what is
// written), 1 PNG (the fallback), through temporary files into a folder.
static void BM_AutoSave_Write(benchmark::State& state)
{
    const QString suffix = state.range(0) == 0 ? QStringLiteral("tiff") : QStringLiteral("png");
    const QImage picture = pictures::photo(int(state.range(1)), int(state.range(2)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("copy.") + suffix);
    const QString record = folder.filePath(QStringLiteral("copy.json"));
    for (auto _ : state) {
        const QString reason = write_recovery_copy(picture, QByteArray("{}"), path, record, QString());
        if (!reason.isEmpty())
            state.SkipWithError(qPrintable(reason));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * picture.sizeInBytes());
}
BENCHMARK(BM_AutoSave_Write)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, benchsizes::allSizes, {{0}, {1}}); })
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The next edit's undo snapshot: 0 with the picture held by nobody else,
// 1 with the picture still held by the worker. The snapshot copies the
// picture either way, so the shared hand-over costs the edit nothing more.
static void BM_AutoSave_EditAfterHandOver(benchmark::State& state)
{
    Canvas::setHistoryBudget(0);
    Canvas canvas(pictures::photo(int(state.range(1)), int(state.range(2))));
    canvas.init();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QImage held;
        if (state.range(0) == 1)
            held = std::as_const(canvas).image();
        state.ResumeTiming();
        paint_edit(&canvas, i++);
        state.PauseTiming();
        held = QImage();
        state.ResumeTiming();
    }
    canvas.setChanged(false);
    Canvas::setHistoryBudget(-1);
}
BENCHMARK(BM_AutoSave_EditAfterHandOver)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, benchsizes::allSizes, {{0}, {1}}); })
    ->Unit(benchmark::kMillisecond);
