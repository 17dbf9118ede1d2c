#include "magicwandtool.h"
#include "sizes.h"

#include "wandreference.h"

#include <QBitmap>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A photo-like picture: smooth colour waves with a little grain, and a few
// flat patches of saturated colour.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(2024);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(9)) - 4;
            const int r = 128 + int(100 * std::sin(x / 330.0)) + grain;
            const int g = 128 + int(100 * std::sin(y / 290.0 + x / 820.0)) + grain;
            const int b = 128 + int(60 * std::sin((x + y) / 440.0)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    for (int i = 0; i < 6; ++i) {
        const int left = (i * 653) % (width - width / 6);
        const int top = (i * 419) % (height - height / 6);
        for (int y = top; y < top + height / 7; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = left; x < left + width / 9; ++x)
                line[x] = qRgb(250, 5 + int(random.bounded(4)), 245);
        }
    }
    return image;
}

const QImage& photo_4000x3000()
{
    static const QImage image = photo(4000, 3000);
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
