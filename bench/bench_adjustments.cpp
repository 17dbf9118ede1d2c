/*
 * Times the registered filters in two ways: applied to a whole picture, and through the render of
 * one preview. Two tables of filter, settings and label drive it, and a row's position in its
 * table is the first argument of each benchmark. The registration functions turn the rows into
 * argument lists with the picture's width and height last, and the benchmarks look row and size up
 * again from those. Pictures are cached between runs, while each run creates its own filter.
 */
#include "filter.h"
#include "filterregistry.h"
#include "pictures.h"
#include "renderpreview.h"
#include "samplegrid.h"
#include "sizes.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

// The adjustments' and effects' pixel work alone, into a result image reused
// between iterations: BM_Adjustment_Work/<n> and BM_Effect_Work/<n> (the
// label names the filter and its settings), the blur at three radii and the
// median at three, to show their time does not follow the radius; and
// BM_Preview_Effect/<n>/zoomedout:0|1, one preview update of a 1920 x 1080
// view of the picture (at zoom 1, or the whole picture fitted).

namespace {

bool every_step(int)
{
    return true;
}

// Google Benchmark may call a benchmark function several times to settle the iteration count, so
// each size is made once and kept. References into a std::map survive later insertions, so a
// caller may hold its picture while other sizes are added.
const QImage& photo_of(int width, int height)
{
    static std::map<std::pair<int, int>, QImage> photos;
    QImage& image = photos[{width, height}];
    if (image.isNull())
        image = pictures::photo(width, height);
    return image;
}

// Creates each registered filter in turn and keeps the first whose commandName() matches; the
// others are destroyed on the way. The result is null when none matches, and the callers use it
// unchecked, so each name in the tables has to be a registered one.
std::unique_ptr<Filter> filter_named(const char* name)
{
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        std::unique_ptr<Filter> filter(entry.create(nullptr));
        if (filter->commandName() == QLatin1String(name))
            return filter;
    }
    return nullptr;
}

struct Run
{
    const char* filter;
    FilterSettings settings;
    const char* label;
};

const std::vector<Run>& adjustments()
{
    // Built on the first call, which comes from the registrations at the end while static objects
    // are still being initialised. Inserting a row renumbers the benchmarks after it: "levels" is
    // BM_Adjustment_Work/4.
    static const std::vector<Run> runs = {
        {"auto-level", {}, "auto-level"},
        {"black-and-white", {}, "black-and-white"},
        {"brightness-contrast", {20, 30}, "brightness-contrast 20 30"},
        {"hue-saturation", {40, 20, -10}, "hue-saturation 40 20 -10"},
        {"levels", {10, 240, 1.4, 0, 255}, "levels 10 240 1.4"},
        {"posterize", {8}, "posterize 8"},
        {"sepia", {}, "sepia"},
        {"threshold", {128}, "threshold 128"},
    };
    return runs;
}

const std::vector<Run>& effects()
{
    static const std::vector<Run> runs = {
        {"gaussian-blur", {10.0}, "gaussian-blur radius 10"},
        {"gaussian-blur", {30.0}, "gaussian-blur radius 30"},
        {"gaussian-blur", {100.0}, "gaussian-blur radius 100"},
        {"median", {2}, "median radius 2"},
        {"median", {10}, "median radius 10"},
        {"median", {20}, "median radius 20"},
        {"unsharp-mask", {100, 3.0, 0}, "unsharp-mask 100 3 0"},
        {"add-noise", {10, true, 1}, "add-noise 10 colour"},
        {"edge-detect", {}, "edge-detect"},
        {"pixelate", {8}, "pixelate 8"},
    };
    return runs;
}

void bench_work(benchmark::State& state, const Run& run)
{
    const QImage& source = photo_of(int(state.range(1)), int(state.range(2)));
    const std::unique_ptr<Filter> filter = filter_named(run.filter);
    QImage result;
    // Untimed, so that the loop starts with a result image already filled by this filter.
    filter->apply(source, result, run.settings, every_step);
    for (auto _ : state) {
        filter->apply(source, result, run.settings, every_step);
        benchmark::DoNotOptimize(result.constBits());
        benchmark::ClobberMemory();
    }
    state.SetLabel(run.label);
    state.SetBytesProcessed(int64_t(state.iterations()) * source.sizeInBytes());
}

void BM_Adjustment_Work(benchmark::State& state)
{
    bench_work(state, adjustments()[size_t(state.range(0))]);
}

void BM_Effect_Work(benchmark::State& state)
{
    bench_work(state, effects()[size_t(state.range(0))]);
}

void BM_Preview_Effect(benchmark::State& state)
{
    const Run& run = effects()[size_t(state.range(0))];
    const QImage& picture = photo_of(int(state.range(2)), int(state.range(3)));
    const std::unique_ptr<Filter> filter = filter_named(run.filter);
    SampleGrid grid;
    if (state.range(1)) {
        // The smaller ratio lets both sides fit: 6000 x 4000 gives min(0.32, 0.27) = 0.27, a view
        // of 1620 x 1080.
        const double zoom = std::min(1920.0 / picture.width(), 1080.0 / picture.height());
        grid = SampleGrid::forView(picture.rect(), zoom);
    } else {
        // Centred: a 6000 x 4000 picture is viewed from (2040, 1460).
        grid = SampleGrid::forView(QRect((picture.width() - 1920) / 2, (picture.height() - 1080) / 2, 1920, 1080),
                                   1.0);
    }
    render_preview(*filter, picture, QImage(), grid, run.settings);
    for (auto _ : state) {
        QImage piece = render_preview(*filter, picture, QImage(), grid, run.settings);
        benchmark::DoNotOptimize(piece.constBits());
    }
    state.SetLabel(run.label);
}

void adjustment_runs(benchsizes::Benchmark* b)
{
    // The bound follows the table, so a new row is registered without a change here.
    for (size_t i = 0; i < adjustments().size(); ++i)
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{int64_t(i)}});
}

void effect_runs(benchsizes::Benchmark* b)
{
    for (size_t i = 0; i < effects().size(); ++i)
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{int64_t(i)}});
}

void preview_runs(benchsizes::Benchmark* b)
{
    for (size_t i = 0; i < effects().size(); ++i)
        benchsizes::at_sizes(b, {benchsizes::large}, {{int64_t(i), 0}, {int64_t(i), 1}});
}

} // namespace

// Wall time, since CPU time by default counts the benchmark's own thread and would miss work done
// on others.
BENCHMARK(BM_Adjustment_Work)->Apply(adjustment_runs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Effect_Work)->Apply(effect_runs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview_Effect)->Apply(preview_runs)->Unit(benchmark::kMillisecond)->UseRealTime();
