#include "compositeinbands.h"
#include "pictures.h"
#include "runinbands.h"
#include "sizes.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

// The composite of a whole picture of ten layers on all threads, against the
// floor that matters for it, measured in the same run: copying the ten
// layers, each in bands on the same threads into one reused image
// (`copy_ms`; `x_copy` is the composite's time over it).

namespace {

// The layers of a run: 0 the painted mix of pictures::painted_layers(), 1
// the same ten layers all Normal at full opacity, 2 all in the four
// non-separable modes.
QList<Layer> layers_of_kind(int kind, int width, int height)
{
    QList<Layer> layers = pictures::painted_layers(width, height);
    static const BlendMode nonSeparable[4] = {BlendMode::Hue, BlendMode::Saturation, BlendMode::Color,
                                              BlendMode::Luminosity};
    for (qsizetype i = 1; i < layers.size(); ++i) {
        if (kind == 1) {
            layers[i].blendMode = BlendMode::Normal;
            layers[i].opacity = 1.0;
        } else if (kind == 2) {
            layers[i].blendMode = nonSeparable[i % 4];
        }
    }
    return layers;
}

// The fastest of five copies of the ten layers, in milliseconds.
double ten_layer_copy_ms(const QList<Layer>& layers, QImage* target)
{
    const WritableRows rows(*target);
    const int height = target->height();
    const size_t rowBytes = size_t(target->bytesPerLine());
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (const Layer& layer : layers)
            run_in_bands(height, std::max(1, height / (4 * thread_count())), [&](int begin, int end) {
                std::memcpy(rows[begin], layer.image.constScanLine(begin), size_t(end - begin) * rowBytes);
            }, ProgressCallback());
        benchmark::DoNotOptimize(target->constBits());
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

static void BM_Composite_TenLayers(benchmark::State& state)
{
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const QList<Layer> layers = layers_of_kind(int(state.range(0)), width, height);
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    const double copyMs = ten_layer_copy_ms(layers, &target);
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        composite_in_bands(layers, target.rect(), &target);
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
        nanoseconds += clock.nsecsElapsed();
    }
    state.counters["copy_ms"] = copyMs;
    state.counters["x_copy"] = nanoseconds / 1e6 / double(state.iterations()) / copyMs;
}
BENCHMARK(BM_Composite_TenLayers)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}, {{0}, {1}, {2}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// libvips compositing the painted mix through its command line, in the same
// run: each layer's opacity baked into its alpha (vips has no layer
// opacity), Hue (which vips lacks) as Normal, from and to vips's own
// uncompressed files in a temporary folder. The time includes starting the
// process, mapping the ten files and writing the result.
static void BM_Composite_TenLayersVips(benchmark::State& state)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    if (vips.isEmpty()) {
        state.SkipWithError("vips is not installed");
        return;
    }
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    QList<Layer> layers = pictures::painted_layers(width, height);
    QTemporaryDir dir;
    QStringList inputs;
    QStringList modes;
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers.at(i);
        QImage straight(width, height, QImage::Format_ARGB32_Premultiplied);
        straight.fill(0);
        composite_in_bands({layer}, straight.rect(), &straight);
        const QString png = dir.filePath(QStringLiteral("layer%1.png").arg(i));
        const QString v = dir.filePath(QStringLiteral("layer%1.v").arg(i));
        straight.convertToFormat(QImage::Format_ARGB32).save(png);
        QProcess::execute(vips, {QStringLiteral("copy"), png, v});
        inputs << v;
        if (i == 0)
            continue;
        // VipsBlendMode: over 2, multiply 14, screen 15, overlay 16, colour-dodge 19, difference 23, soft-light 22.
        switch (layer.blendMode) {
        case BlendMode::Multiply: modes << QStringLiteral("14"); break;
        case BlendMode::Screen: modes << QStringLiteral("15"); break;
        case BlendMode::Overlay: modes << QStringLiteral("16"); break;
        case BlendMode::ColorDodge: modes << QStringLiteral("19"); break;
        case BlendMode::SoftLight: modes << QStringLiteral("22"); break;
        case BlendMode::Difference: modes << QStringLiteral("23"); break;
        default: modes << QStringLiteral("2"); break;
        }
    }
    const QString out = dir.filePath(QStringLiteral("out.v"));
    const QStringList arguments = {QStringLiteral("composite"), inputs.join(QLatin1Char(' ')), out,
                                   modes.join(QLatin1Char(' '))};
    for (auto _ : state) {
        if (QProcess::execute(vips, arguments) != 0)
            state.SkipWithError("vips failed");
    }
}
BENCHMARK(BM_Composite_TenLayersVips)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
