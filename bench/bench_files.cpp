#include "loadimage.h"
#include "pictures.h"
#include "saveimage.h"
#include "sizes.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>

// Saving and opening picture files, and the same jobs done by libvips and
// ImageMagick on the same files in the same run. Our figures are save_image
// and load_image whole (a PNG save goes to a temporary file and is renamed
// over the last one). A peer's figure is its program's wall time less its
// start-up (the same command on a 1 x 1 picture, the fastest of three); the
// peers use as many cores as the process may (taskset limits them too).
// Counters: file_MB, the file written.
//
//   BM_File_SavePng                 our save at the default level
//   BM_Peer_VipsSavePng/filter:1    vips copy in.v out.png[compression=6,filter=all]
//   BM_Peer_VipsSavePng/filter:0    vips copy in.v out.png (its default: level 6, no filter)
//   BM_Peer_MagickSavePng           convert in.ppm -quality 65 out.png (level 6, adaptive filters)
//   BM_File_Open/jpeg:0|1           our open of a PNG (written by us) or a JPEG (Qt's, quality 90)
//   BM_Peer_VipsOpen/jpeg:0|1       vips copy in.png|jpg out.v
//   BM_Peer_MagickOpen/jpeg:0|1     convert in.png|jpg null:

namespace {

// The photo of a size and its files, made once per size in a folder that
// lives as long as the run.
struct PhotoFiles
{
    QImage photo;
    QString ppm;
    QString vips;
    QString png;
    QString jpeg;
};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Seconds of wall time `program` takes with `arguments`; negative on failure.
double seconds_of(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    if (!run(program, arguments))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

const PhotoFiles& files_for(int width, int height)
{
    static std::map<std::pair<int, int>, PhotoFiles> made;
    PhotoFiles& files = made[{width, height}];
    if (!files.photo.isNull())
        return files;
    files.photo = pictures::photo(width, height);
    const QString base = folder().filePath(QStringLiteral("photo-%1x%2").arg(width).arg(height));
    files.ppm = base + QStringLiteral(".ppm");
    files.vips = base + QStringLiteral(".v");
    files.png = base + QStringLiteral(".png");
    files.jpeg = base + QStringLiteral(".jpg");
    QString reason;
    files.photo.convertToFormat(QImage::Format_RGB888).save(files.ppm);
    run(QStringLiteral("vips"), {QStringLiteral("copy"), files.ppm, files.vips});
    save_image(files.photo, files.png, &reason);
    files.photo.save(files.jpeg, "jpeg", 90);
    return files;
}

// The start-up of a peer's command: `arguments_for` of the files of a 1 x 1 photo.
double startup_of(const QString& program, const std::function<QStringList(const PhotoFiles&)>& arguments_for)
{
    static std::map<QStringList, double> known;
    const PhotoFiles& tiny = files_for(1, 1);
    const QStringList key = QStringList {program} + arguments_for(tiny);
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    double fastest = 1e9;
    for (int i = 0; i < 3; ++i)
        fastest = std::min(fastest, seconds_of(program, arguments_for(tiny)));
    return known[key] = fastest;
}

double file_megabytes(const QString& path)
{
    return double(QFileInfo(path).size()) / (1024 * 1024);
}

// One peer command per iteration, timed by hand less its start-up; the
// photo's width is argument `first`, its height the next.
void bench_peer(benchmark::State& state, int first, const QString& program,
                const std::function<QStringList(const PhotoFiles&)>& arguments_for, const QString& output)
{
    const PhotoFiles& files = files_for(int(state.range(first)), int(state.range(first + 1)));
    const double startup = startup_of(program, arguments_for);
    for (auto _ : state) {
        const double seconds = seconds_of(program, arguments_for(files));
        if (seconds < 0) {
            state.SkipWithError("the peer's command failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, seconds - startup));
    }
    if (!output.isEmpty())
        state.counters["file_MB"] = file_megabytes(output);
}

void BM_File_SavePng(benchmark::State& state)
{
    const PhotoFiles& files = files_for(int(state.range(0)), int(state.range(1)));
    const QString path = folder().filePath(QStringLiteral("ours.png"));
    QString reason;
    for (auto _ : state) {
        if (!save_image(files.photo, path, &reason)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
    }
    state.counters["file_MB"] = file_megabytes(path);
}

void BM_Peer_VipsSavePng(benchmark::State& state)
{
    const QString output = folder().filePath(QStringLiteral("vips.png"));
    const QString options = state.range(0) ? QStringLiteral("[compression=6,filter=all]") : QString();
    bench_peer(state, 1, QStringLiteral("vips"), [&](const PhotoFiles& files) {
        return QStringList {QStringLiteral("copy"), files.vips, output + options};
    }, output);
}

void BM_Peer_MagickSavePng(benchmark::State& state)
{
    const QString output = folder().filePath(QStringLiteral("magick.png"));
    bench_peer(state, 0, QStringLiteral("convert"), [&](const PhotoFiles& files) {
        return QStringList {files.ppm, QStringLiteral("-quality"), QStringLiteral("65"), output};
    }, output);
}

void BM_File_Open(benchmark::State& state)
{
    const PhotoFiles& files = files_for(int(state.range(1)), int(state.range(2)));
    const QString& path = state.range(0) ? files.jpeg : files.png;
    for (auto _ : state) {
        QImage image;
        QString reason;
        if (!load_image(path, &image, &reason)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Peer_VipsOpen(benchmark::State& state)
{
    const bool jpeg = state.range(0);
    const QString output = folder().filePath(QStringLiteral("opened.v"));
    bench_peer(state, 1, QStringLiteral("vips"), [&](const PhotoFiles& files) {
        return QStringList {QStringLiteral("copy"), jpeg ? files.jpeg : files.png, output};
    }, QString());
}

void BM_Peer_MagickOpen(benchmark::State& state)
{
    const bool jpeg = state.range(0);
    bench_peer(state, 1, QStringLiteral("convert"), [&](const PhotoFiles& files) {
        return QStringList {jpeg ? files.jpeg : files.png, QStringLiteral("null:")};
    }, QString());
}

const std::vector<benchsizes::ImageSize> fileSizes = {benchsizes::photo, benchsizes::large};

void save_sizes(benchsizes::Benchmark* b)
{
    benchsizes::at_sizes(b, fileSizes);
    b->Unit(benchmark::kMillisecond);
}

void open_sizes(benchsizes::Benchmark* b)
{
    benchsizes::at_sizes(b, fileSizes, {{0}, {1}});
    b->ArgNames({"jpeg", "", ""})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_File_SavePng)->Apply(save_sizes);
BENCHMARK(BM_Peer_VipsSavePng)->Apply([](benchsizes::Benchmark* b) {
    benchsizes::at_sizes(b, fileSizes, {{1}, {0}});
    b->ArgNames({"filter", "", ""})->Unit(benchmark::kMillisecond)->UseManualTime();
});
BENCHMARK(BM_Peer_MagickSavePng)->Apply(save_sizes)->UseManualTime();
BENCHMARK(BM_File_Open)->Apply(open_sizes);
BENCHMARK(BM_Peer_VipsOpen)->Apply(open_sizes)->UseManualTime();
BENCHMARK(BM_Peer_MagickOpen)->Apply(open_sizes)->UseManualTime();
