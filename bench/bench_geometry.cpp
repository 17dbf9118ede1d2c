#include "croptoselection.h"
#include "pictures.h"
#include "reorientimage.h"
#include "resizecanvas.h"
#include "resizeimage.h"
#include "sizes.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// The Image menu's pixel work: quarter turns and mirrors (exact moves, so the
// memcpy floor is their bound), crop to a selection, canvas size and smooth
// resizing. Each takes the image's width and height as its last two arguments.

namespace {

// Argument 0: the Reorientation.
void BM_Geometry_Reorient(benchmark::State& state)
{
    const auto how = Reorientation(state.range(0));
    const QImage image = pictures::photo(int(state.range(1)), int(state.range(2)));
    for (auto _ : state) {
        QImage moved = reorient_image(image, how);
        benchmark::DoNotOptimize(moved.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
}
BENCHMARK(BM_Geometry_Reorient)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, benchsizes::allSizes,
                             {{int64_t(Reorientation::RotateClockwise)},
                              {int64_t(Reorientation::Rotate180)},
                              {int64_t(Reorientation::FlipHorizontal)},
                              {int64_t(Reorientation::FlipVertical)}});
    })
    ->Unit(benchmark::kMillisecond);

// Qt's own quarter turn, for comparison.
void BM_Geometry_QtRotate90(benchmark::State& state)
{
    const QImage image = pictures::photo(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QImage moved = image.transformed(QTransform().rotate(90));
        benchmark::DoNotOptimize(moved.constBits());
    }
}
BENCHMARK(BM_Geometry_QtRotate90)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);

// An ellipse selection covering most of the picture.
void BM_Geometry_CropToSelection(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage image = pictures::photo(size.width(), size.height());
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(QPoint(0, 0), size).adjusted(size.width() / 20, size.height() / 20,
                                                             -size.width() / 20, -size.height() / 20));
    painter.end();
    for (auto _ : state) {
        QImage piece = crop_to_selection(image, mask);
        benchmark::DoNotOptimize(piece.constBits());
    }
}
BENCHMARK(BM_Geometry_CropToSelection)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);

// A tenth more room on every side, centred.
void BM_Geometry_CanvasSize(benchmark::State& state)
{
    const QImage image = pictures::photo(int(state.range(0)), int(state.range(1)));
    const QSize larger = image.size() * 1.2;
    for (auto _ : state) {
        QImage grown = resize_canvas(image, larger, Qt::AlignCenter);
        benchmark::DoNotOptimize(grown.constBits());
    }
}
BENCHMARK(BM_Geometry_CanvasSize)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);

// To half the size, smoothly.
void BM_Geometry_ResizeHalf(benchmark::State& state)
{
    const QImage image = pictures::photo(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QImage half = resize_image(image, image.size() / 2);
        benchmark::DoNotOptimize(half.constBits());
    }
}
BENCHMARK(BM_Geometry_ResizeHalf)->Apply(benchsizes::every_size)->Unit(benchmark::kMillisecond);

} // namespace
