#include "magicwandtool.h"
#include "pictures.h"
#include "sizes.h"

#include "wandreference.h"

#include <QBitmap>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QImage& photo_4000x3000()
{
    static const QImage image = pictures::waves(4000, 3000);
    return image;
}

// Where the tolerance 64 click lands: inside a wave, where the region is a few
// per cent of the picture with a grainy border.
const QPoint waveSeed(1900, 1500);

QBitmap empty_mask(const QSize& size)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    return mask;
}

void report_region(benchmark::State& state, const QBitmap& mask)
{
    const QImage bits = mask.toImage().convertToFormat(QImage::Format_Grayscale8);
    qint64 selected = 0;
    for (int y = 0; y < bits.height(); ++y) {
        const uchar* line = bits.constScanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            selected += line[x] < 128;
    }
    state.counters["region%"] = 100.0 * double(selected) / (double(bits.width()) * bits.height());
}

// One plain wand click: the mask is emptied (the canvas does that first), then
// the region is grown and painted in.
void BM_Wand_Click(benchmark::State& state)
{
    const int tolerance = int(state.range(0));
    const QImage& image = photo_4000x3000();
    QBitmap mask = empty_mask(image.size());
    for (auto _ : state) {
        mask.fill(Qt::color0);
        MagicWandTool::selectRegion(mask, image, waveSeed, tolerance, false);
        benchmark::DoNotOptimize(mask.handle());
    }
    report_region(state, mask);
}

// The same click done the straightforward way: two zeroed bytes per pixel, a
// breadth-first queue of points and a painter drawing an indexed image.
void BM_Wand_ClickReference(benchmark::State& state)
{
    const int tolerance = int(state.range(0));
    const QImage& image = photo_4000x3000();
    QBitmap mask = empty_mask(image.size());
    for (auto _ : state) {
        mask.fill(Qt::color0);
        wandreference::selectRegion(mask, image, waveSeed, tolerance, false);
        benchmark::DoNotOptimize(mask.handle());
    }
    report_region(state, mask);
}

void tolerances(benchsizes::Benchmark* b)
{
    benchsizes::at_sizes(b, {benchsizes::photo}, {{64}, {765}})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Wand_Click)->Apply(tolerances);
BENCHMARK(BM_Wand_ClickReference)->Apply(tolerances);
