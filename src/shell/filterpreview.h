#pragma once

#include "filtersettings.h"
#include "layer.h"
#include "samplegrid.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class Canvas;
class Filter;

// Shows on a canvas what a filter would make of the picture for settings
// still being chosen. The work runs off the GUI thread, on the samples the
// view shows (SampleGrid::forView), one computation at a time: settings set
// while one runs are computed next, those set in between are skipped, so the
// last settings set are the ones that end up shown. The computation is started from a
// pool thread, so the GUI thread never takes a band of it, and uses one
// thread fewer than thread_count() (at least one), leaving the GUI thread a
// core.
//
// The filter works on the active layer; a picture of layers shows the
// result composited with the others, as it would show after the run.
//
// The canvas's picture and selection are read once, at construction; they
// must not change while the preview lives (its dialog is modal). A change of
// the view (a zoom, a scroll, a resize of the window) takes the piece off the
// canvas and starts a computation for the new view; a piece computed for an
// older view is never shown.
class FilterPreview : public QObject
{
    Q_OBJECT

public:
    // Starts computing `settings` at once when `on`.
    FilterPreview(const Filter& filter, Canvas* canvas, const FilterSettings& settings, bool on,
                  QObject* parent = nullptr);
    // Waits for the computation in flight, then shows the picture again.
    ~FilterPreview() override;

    void setSettings(const FilterSettings& settings);
    // Off: the canvas shows the picture and nothing more is computed; on: the
    // latest settings are computed again.
    void setEnabled(bool on);
    // Whether a computation is in flight: started, and its result not taken
    // yet (a computation that ended is in flight until its finished signal
    // has come).
    bool isBusy() const;
    // Blocks until no computation is in flight and the last one's preview is
    // on the canvas. For tests and benchmarks.
    void waitUntilIdle();

    const SampleGrid& samples() const { return grid; }

signals:
    // The preview of `settings` is now on the canvas.
    void shown(const FilterSettings& settings);

private:
    void viewChanged();
    void startNext();
    void computed();

    const Filter& filter;
    QPointer<Canvas> canvas;
    QImage source;
    QImage mask;
    // The document's layers and the active one, when it shows a composite of
    // them; empty otherwise.
    QList<Layer> layers;
    int active = 0;
    SampleGrid grid;
    QFutureWatcher<QImage> watcher;
    FilterSettings wanted;
    FilterSettings computing;
    // The samples of the computation in flight.
    SampleGrid computingGrid;
    bool awaiting = false;
    bool enabled;
    // The settings whose preview the canvas shows.
    std::optional<FilterSettings> onCanvas;
};
