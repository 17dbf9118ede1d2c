#include "sizes.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstring>

// The floor every image operation is compared with: one memcpy of the image's
// pixels into a buffer that is reused between iterations.
static void BM_Floor_Memcpy(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(0xff336699);
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        benchmark::DoNotOptimize(target.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.sizeInBytes());
}
BENCHMARK(BM_Floor_Memcpy)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);
