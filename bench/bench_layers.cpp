#include "canvas.h"
#include "document.h"
#include "pictures.h"
#include "runinbands.h"
#include "sizes.h"
#include "threadcount.h"
#include "writablerows.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

// A picture of ten layers: the whole recomposition that a change of a layer's
// visibility or opacity makes (banded on every core), a brush dab on one
// layer with the recomposition of its area, and the fitted repaint of ten
// layers against one. Each takes the image's width and height as its last two
// arguments.

namespace {

constexpr int layerCount = 10;
const QSize screen(1920, 1080);

// Ten layers of `size`: an opaque bottom, then translucent ones whose alpha
// runs across the picture, each of its own pixels; `mixed` gives the upper
// layers the blend modes in turn, else all are Normal.
QList<Layer> ten_layers(const QSize& size, bool mixed)
{
    QList<Layer> layers;
    const QImage base = pictures::ramps(size);
    for (int i = 0; i < layerCount; ++i) {
        Layer layer;
        layer.image = i % 2 ? base.mirrored(true, false) : base.copy();
        if (i > 0) {
            QPainter painter(&layer.image);
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient fade(0, 0, size.width(), size.height());
            fade.setColorAt(0, QColor(0, 0, 0, 20 + 20 * i));
            fade.setColorAt(1, QColor(0, 0, 0, 255 - 15 * i));
            painter.fillRect(layer.image.rect(), fade);
        }
        layer.name = QString::number(i);
        layer.opacity = i == 0 ? 1.0 : 0.8;
        layer.blendMode = mixed && i > 0 ? BlendMode(i % blendModeCount) : BlendMode::Normal;
        layers.append(layer);
    }
    return layers;
}

// The all-core floor of a whole recomposition: copying the ten layers into
// one target, in bands on the filters' threads (thread_count()), the fastest
// of five runs, in ms.
double ten_copies_floor(const QList<Layer>& layers)
{
    QImage target(layers.constFirst().image.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    const WritableRows rows(target);
    const int height = target.height();
    const size_t rowBytes = size_t(target.bytesPerLine());
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        run_in_bands(height, std::max(1, height / (4 * thread_count())), [&](int begin, int end) {
            for (const Layer& layer : layers)
                std::memcpy(rows[begin], layer.image.constScanLine(begin), size_t(end - begin) * rowBytes);
        }, ProgressCallback());
        benchmark::DoNotOptimize(target.bits());
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Toggling the visibility of the fifth layer: a whole recomposition, in
// bands. Arguments: 1 = mixed blend modes, 0 = all Normal; width, height.
void BM_Layers_Recompose(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    Document document(ten_layers(size, state.range(0) != 0));
    document.start();
    const double floor = ten_copies_floor(document.layers());
    Layer properties = document.layers()[5];
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        properties.visible = !properties.visible;
        document.showLayerProperties(5, properties);
        benchmark::DoNotOptimize(document.image().constBits());
    }
    const double ms = timer.nsecsElapsed() / 1e6 / double(state.iterations());
    state.counters["floor10_ms"] = floor;
    state.counters["x_floor10"] = ms / floor;
}
BENCHMARK(BM_Layers_Recompose)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}, {{0}, {1}}); })
    ->Unit(benchmark::kMillisecond);

// One brush dab of 30 pixels on the seventh of ten layers (or on a picture of
// one layer), with the recomposition of the dab's area: the dabs of one
// stroke walk across the picture, one edit for all. Arguments: layers; 1 =
// mixed blend modes, 0 = all Normal; width, height.
void BM_Layers_Dab(benchmark::State& state)
{
    const QSize size(int(state.range(2)), int(state.range(3)));
    QList<Layer> layers = ten_layers(size, state.range(1) != 0);
    layers.resize(state.range(0));
    Document document(layers);
    document.start();
    document.setActiveLayer(int(layers.size()) - 1 - (layers.size() > 6 ? 3 : 0));
    DocumentEdit edit = document.edit(QRect());
    const int edge = 30;
    int step = 0;
    for (auto _ : state) {
        const int across = (size.width() - edge) / 7;
        const QRect dab(7 * (step % across), 7 * ((step / across) % ((size.height() - edge) / 7)), edge, edge);
        ++step;
        edit.paint(dab, [&dab](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 40, 90, 180));
            painter.drawEllipse(dab);
        });
        benchmark::DoNotOptimize(document.image().constBits());
    }
}
BENCHMARK(BM_Layers_Dab)
    ->Apply([](benchsizes::Benchmark* b) {
        benchsizes::at_sizes(b, {benchsizes::photo}, {{1, 0}, {layerCount, 0}, {layerCount, 1}});
    })
    ->Unit(benchmark::kMicrosecond);

// The repaint of a 1920 x 1080 canvas showing the whole picture, fitted, after
// one pixel of the active layer changed (as on every frame of a stroke): ten
// layers against one. Arguments: layers; width, height.
void BM_Layers_FittedRepaint(benchmark::State& state)
{
    const QSize size(int(state.range(1)), int(state.range(2)));
    QList<Layer> layers = ten_layers(size, true);
    layers.resize(state.range(0));
    Canvas canvas(new Document(layers));
    canvas.resize(screen);
    canvas.init();
    canvas.fitToWindow();
    QImage frame(screen, QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    DocumentEdit edit = canvas.document()->edit(QRect());
    const QPoint centre(size.width() / 2, size.height() / 2);
    bool odd = false;
    for (auto _ : state) {
        const QColor colour = (odd = !odd) ? QColor(16, 32, 48) : QColor(48, 32, 16);
        const QRect pixel(centre, QSize(1, 1));
        edit.paint(pixel, [&](QPainter& painter) { painter.fillRect(pixel, colour); });
        canvas.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_Layers_FittedRepaint)
    ->Apply([](benchsizes::Benchmark* b) { benchsizes::at_sizes(b, {benchsizes::photo}, {{1}, {layerCount}}); })
    ->Unit(benchmark::kMillisecond);

} // namespace
