#include "runinbands.h"
#include "sizes.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

// The floor every image operation is compared with: one memcpy of the image's
// pixels into a buffer that is reused between iterations; on more than one
// thread (PINTAMO_THREADS), the same copy split into bands of rows on as many
// threads as the filters use, so that their figures compare with what all
// those cores can move.
static void BM_Floor_Memcpy(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(0xff336699);
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    const int threads = thread_count();
    const WritableRows rows(target);
    const size_t rowBytes = size_t(source.bytesPerLine());
    for (auto _ : state) {
        if (threads == 1) {
            std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
        } else {
            run_in_bands(height, std::max(1, height / (4 * threads)), [&](int begin, int end) {
                std::memcpy(rows[begin], source.constScanLine(begin), size_t(end - begin) * rowBytes);
            }, ProgressCallback());
        }
        benchmark::DoNotOptimize(target.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.sizeInBytes());
}
BENCHMARK(BM_Floor_Memcpy)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);
