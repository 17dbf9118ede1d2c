#include "filterpreview.h"

#include "canvas.h"
#include "filter.h"
#include "maskbits.h"
#include "renderpreview.h"
#include "threadcount.h"

#include <QtConcurrent/QtConcurrentRun>

FilterPreview::FilterPreview(const Filter& filter, Canvas* canvas, const FilterSettings& settings, bool on,
                             QObject* parent)
    : QObject(parent)
    , filter(filter)
    , canvas(canvas)
    , source(canvas->document()->layerImage())
    , mask(canvas->document()->isMaskEmpty() ? QImage() : MaskBits(canvas->document()->mask()).image())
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
    grid = SampleGrid::forView(canvas->visibleImageRect(), canvas->zoomFactor());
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
    return watcher.isRunning();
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
    computingArea = grid.area;
    watcher.setFuture(QtConcurrent::run([&filter = filter, source = source, mask = mask, grid = grid,
                                         settings = computing] {
        // One core is left to the GUI thread, which stays responsive while
        // the preview takes the others.
        const ThreadCountCap cap(thread_count() - 1);
        return render_preview(filter, source, mask, grid, settings);
    }));
}

void FilterPreview::computed()
{
    const QImage piece = watcher.result();
    // A piece of an older view is shown all the same until the new one comes.
    if (enabled && canvas && !piece.isNull()) {
        canvas->setPreview(piece, computingArea);
        onCanvas = computing;
        emit shown(computing);
    }
    startNext();
}
