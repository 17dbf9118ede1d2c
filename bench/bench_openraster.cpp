#include "loadopenraster.h"
#include "saveopenraster.h"
#include "pictures.h"
#include "saveimage.h"
#include "sizes.h"
#include "threadcount.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

// Saving and opening an OpenRaster file of the ten layers of
// pictures::painted_layers(), and what its save is measured against: the
// same ten layers saved one after the other as plain PNG files, each on all
// threads and each on one. The files go to a temporary folder; their sizes
// are counters (MB).

namespace {

qint64 file_size(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

// threads:0 saves each file on all threads, threads:1 each on one thread.
static void BM_OpenRaster_TenPngSaves(benchmark::State& state)
{
    const QList<Layer> layers = pictures::painted_layers(int(state.range(1)), int(state.range(2)));
    std::optional<ThreadCountCap> cap;
    if (state.range(0) > 0)
        cap.emplace(int(state.range(0)));
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (qsizetype i = 0; i < layers.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("layer%1.png").arg(i));
            QString reason;
            if (!save_image(layers.at(i).image, path, &reason))
                state.SkipWithError(qPrintable(reason));
            bytes += file_size(path);
        }
    }
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_OpenRaster_TenPngSaves)
    ->ArgNames({"threads", "", ""})
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}, {{0}, {1}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_OpenRaster_Save(benchmark::State& state)
{
    const QList<Layer> layers = pictures::painted_layers(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.ora"));
    for (auto _ : state) {
        QString reason;
        if (!save_open_raster(layers, path, &reason))
            state.SkipWithError(qPrintable(reason));
    }
    state.counters["MB"] = file_size(path) / 1e6;
}
BENCHMARK(BM_OpenRaster_Save)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_OpenRaster_Open(benchmark::State& state)
{
    const QList<Layer> layers = pictures::painted_layers(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.ora"));
    QString reason;
    if (!save_open_raster(layers, path, &reason)) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    for (auto _ : state) {
        QList<Layer> read;
        QStringList warnings;
        if (!load_open_raster(path, &read, &warnings, &reason))
            state.SkipWithError(qPrintable(reason));
        benchmark::DoNotOptimize(read.constFirst().image.constBits());
    }
}
BENCHMARK(BM_OpenRaster_Open)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
