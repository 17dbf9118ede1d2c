#include "filterpreview.h"

#include "canvas.h"
#include "compositelayers.h"
#include "filter.h"
#include "maskbits.h"
#include "renderpreview.h"
#include "threadcount.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// The preview `piece` of the active layer `active` (the samples of `grid`)
// as the picture would show it: composited with the other layers' samples.
// Null when the memory cannot be had.
QImage composited_preview(QList<Layer> layers, int active, const QImage& piece, const SampleGrid& grid)
{
    if (piece.isNull())
        return piece;
    for (int i = 0; i < layers.size(); ++i) {
        // A hidden layer is not read: any image of the size will do.
        layers[i].image = i == active || !layers[i].visible ? piece : grid.gather(layers[i].image);
        if (layers[i].image.isNull())
            return QImage();
    }
    QImage shown(piece.size(), QImage::Format_ARGB32_Premultiplied);
    if (!shown.isNull())
        composite_layers(layers, shown.rect(), &shown);
    return shown;
}

} // namespace

FilterPreview::FilterPreview(const Filter& filter, Canvas* canvas, const FilterSettings& settings, bool on,
                             QObject* parent)
    : QObject(parent)
    , filter(filter)
    , canvas(canvas)
    , source(canvas->document()->layerImage())
    , mask(canvas->document()->isMaskEmpty() ? QImage() : MaskBits(canvas->document()->mask()).image())
    , layers(canvas->document()->isComposed() ? canvas->document()->layers() : QList<Layer>())
    , active(canvas->document()->activeLayer())
    , wanted(settings)
    , enabled(on)
{
    connect(&watcher, &QFutureWatcher<QImage>::finished, this, &FilterPreview::computed);
    connect(canvas, &Canvas::viewRectChanged, this, &FilterPreview::viewChanged);
    viewChanged();
}

FilterPreview::~FilterPreview()
{
    watcher.waitForFinished();
    if (canvas)
        canvas->clearPreview();
}

void FilterPreview::viewChanged()
{
    const SampleGrid next = SampleGrid::forView(canvas->visibleImageRect(), canvas->zoomFactor());
    if (next == grid)
        return;
    grid = next;
    // The piece on the canvas stood for the old view's samples: the picture
    // shows until the new view's piece comes.
    canvas->clearPreview();
    onCanvas.reset();
    startNext();
}

void FilterPreview::setSettings(const FilterSettings& settings)
{
    wanted = settings;
    startNext();
}

void FilterPreview::setEnabled(bool on)
{
    enabled = on;
    if (!on && canvas) {
        canvas->clearPreview();
        onCanvas.reset();
    }
    startNext();
}

bool FilterPreview::isBusy() const
{
    return awaiting;
}

void FilterPreview::waitUntilIdle()
{
    while (isBusy()) {
        watcher.waitForFinished();
        // Delivers the finished signal, which may start the next settings.
        QCoreApplication::sendPostedEvents(&watcher);
        QCoreApplication::sendPostedEvents(this);
    }
}

void FilterPreview::startNext()
{
    if (!enabled || isBusy() || onCanvas == wanted || grid.isEmpty())
        return;
    computing = wanted;
    computingGrid = grid;
    awaiting = true;
    watcher.setFuture(QtConcurrent::run([&filter = filter, source = source, mask = mask, grid = grid,
                                         settings = computing, layers = layers, active = active] {
        // One core is left to the GUI thread, which stays responsive while
        // the preview takes the others.
        const ThreadCountCap cap(thread_count() - 1);
        const QImage piece = render_preview(filter, source, mask, grid, settings);
        return layers.isEmpty() ? piece : composited_preview(layers, active, piece, grid);
    }));
}

void FilterPreview::computed()
{
    awaiting = false;
    const QImage piece = watcher.result();
    // A piece of an older view is never shown over the new one.
    if (enabled && canvas && !piece.isNull() && computingGrid == grid) {
        canvas->setPreview(piece, computingGrid.area);
        onCanvas = computing;
        emit shown(computing);
    }
    startNext();
}
