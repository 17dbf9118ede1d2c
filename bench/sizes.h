#pragma once

// The image sizes the benchmarks run at. Every benchmark on an image takes
// its width and height as its last two arguments: the closing table pairs a
// run with the memcpy floor of the same size by them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace benchsizes {

struct ImageSize
{
    int64_t width;
    int64_t height;
};

constexpr ImageSize small {800, 600};
constexpr ImageSize photo {4000, 3000};
constexpr ImageSize large {8000, 6000};
inline const std::vector<ImageSize> allSizes = {small, photo, large};

using Benchmark = benchmark::internal::Benchmark;

// Adds one run for each size and, within each size, each row of leading
// arguments: the row's arguments, then the width and the height.
inline Benchmark* at_sizes(Benchmark* b, const std::vector<ImageSize>& sizes,
                           std::initializer_list<std::vector<int64_t>> leading = {{}})
{
    for (const ImageSize& size : sizes)
        for (std::vector<int64_t> arguments : leading) {
            arguments.push_back(size.width);
            arguments.push_back(size.height);
            b->Args(arguments);
        }
    return b;
}

// One run at each of the three sizes.
inline void every_size(Benchmark* b)
{
    at_sizes(b, allSizes);
}

} // namespace benchsizes
