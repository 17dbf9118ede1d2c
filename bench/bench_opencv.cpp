#include "pictures.h"
#include "sizes.h"
#include "threadcount.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

// OpenCV doing what the blur and the median do, on the same pictures and as
// many threads, for comparison in the same run (built only where OpenCV is
// found): BM_OpenCV_GaussianBlur/<radius> with sigma = radius / 3 and a
// kernel out to three sigmas (OpenCV's own choice for that sigma), the border
// repeated; BM_OpenCV_MedianBlur/<radius>, the (2 radius + 1)² window on the
// four channels.

namespace {

const QImage& photo_of(int width, int height)
{
    static QImage image;
    if (image.width() != width || image.height() != height)
        image = pictures::photo(width, height);
    return image;
}

cv::Mat wrap(const QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

void BM_OpenCV_GaussianBlur(benchmark::State& state)
{
    cv::setNumThreads(thread_count());
    const QImage& source = photo_of(int(state.range(1)), int(state.range(2)));
    const double sigma = double(state.range(0)) / 3;
    const int size = 2 * int(std::ceil(3 * sigma)) + 1;
    cv::Mat result;
    for (auto _ : state) {
        cv::GaussianBlur(wrap(source), result, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(result.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.sizeInBytes());
}

void BM_OpenCV_MedianBlur(benchmark::State& state)
{
    cv::setNumThreads(thread_count());
    const QImage& source = photo_of(int(state.range(1)), int(state.range(2)));
    cv::Mat result;
    for (auto _ : state) {
        cv::medianBlur(wrap(source), result, 2 * int(state.range(0)) + 1);
        benchmark::DoNotOptimize(result.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * source.sizeInBytes());
}

void radii(benchsizes::Benchmark* b, std::initializer_list<int64_t> values)
{
    for (int64_t radius : values)
        benchsizes::at_sizes(b, {benchsizes::photo, benchsizes::large}, {{radius}});
}

} // namespace

BENCHMARK(BM_OpenCV_GaussianBlur)
    ->Apply([](benchsizes::Benchmark* b) { radii(b, {10, 30, 100}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OpenCV_MedianBlur)
    ->Apply([](benchsizes::Benchmark* b) { radii(b, {2, 10, 20}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
