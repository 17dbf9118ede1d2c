#pragma once

#include "exactchange.h"
#include "filterparameter.h"
#include "filtersettings.h"
#include "progresscallback.h"

#include <QObject>
#include <QPainter>

#include <optional>
#include <vector>

class QImage;
class QSize;
class QString;
struct SampleGrid;

// Base of the whole-image filters of the Filters and Adjustments menus and of
// the command line's --apply: what a filter shows
// the user and its pixel work, a function of the source image, the settings
// and a ProgressCallback that needs no dialog and no canvas. Asking, the
// preview, progress and the undoable write are FilterRunner's. Owned by its
// QObject parent.
class Filter : public QObject
{
    Q_OBJECT

public:
    // Where the menus show a filter: the Filters menu, the Adjustments menu,
    // or the Filters menu's effects, under a separator below the others.
    enum class Menu { Filters, Adjustments, Effects };

    // What a filter shows the user, as untranslated texts marked with
    // QT_TRANSLATE_NOOP("Filter", ...) and translated on use.
    struct Description
    {
        // The menu entry, also the title of the parameter dialog.
        const char* name;
        // The name on the command line: lower case with dashes
        // ("gaussian-blur"), unique among the filters, never translated.
        const char* commandName;
        // What the parameter dialog asks, in its order; none means the
        // filter runs without asking.
        std::vector<FilterParameter> parameters;
        // The progress dialog's text; null means the work runs without one.
        const char* progressLabel;
        // Whether the parameter dialog shows the result while the values
        // are chosen.
        bool previews = true;
        Menu menu = Menu::Filters;
        // How the result goes onto the picture, inside the selection:
        // source-over (a translucent result pixel blends with the picture's),
        // or source (the result's pixel replaces the picture's, alpha too).
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
        // Whether the parameter dialog shows the picture's histogram.
        bool showsHistogram = false;
        // When set, the pixel work is this change of the source, exactly, and
        // `composition` is source: a run on the whole picture makes the
        // change in place, its undo step keeping the change, not pixels.
        std::optional<ExactChange> change = std::nullopt;
    };

    Filter(Description description, QObject* parent);
    ~Filter() override;

    // The menu entry, translated.
    QString name() const;
    // Description::commandName.
    QString commandName() const;
    const Description& description() const { return info; }
    // Every parameter at its default: the settings before any accepted dialog.
    FilterSettings defaultSettings() const;

    // False when the filter lacks the picture its work is built from; a run
    // then does nothing at all.
    virtual bool isReady() const;

    // The progress dialog's maximum for an image of `area`: by default the
    // last row, for work that reports each row.
    virtual int stepCount(const QSize& area, const FilterSettings& settings) const;

    // The pixel work for `settings` (one value per parameter of the
    // description): reads `source`, writes every pixel of `result`, which it
    // first makes a premultiplied ARGB image of the source's size. Reports
    // its steps to `progress`. False when cancelled or when `result` cannot
    // be had (it is then null).
    virtual bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
                       const ProgressCallback& progress) const = 0;

    // The pixels apply() would give at the samples of `grid` (inside
    // `source`), into `result`, which it makes a premultiplied ARGB image of
    // the grid's size: what a preview shows, at the cost of the samples alone.
    // False when `result` cannot be had. The default applies the pixel work to
    // the gathered samples, which is right for work that maps every pixel on
    // its own; work that reads other pixels overrides it. Called off the GUI
    // thread, one call at a time.
    virtual bool applySampled(const QImage& source, const SampleGrid& grid, QImage& result,
                              const FilterSettings& settings) const;
    // Whether applySampled() may be called on bands of a grid's rows at once,
    // from several threads, each band's pixels those of the whole grid. True
    // unless a filter says otherwise.
    virtual bool samplesRowsApart() const;

    // Makes `result` a detached premultiplied ARGB image of the source's size,
    // reusing its buffer when it already is one, else taking one from the
    // MemoryPool (a buffer an earlier run or a dropped undo step gave back
    // costs no page faults). Pixel contents are undefined. False (and
    // `result` null) when the memory cannot be had.
    static bool prepareResult(const QImage& source, QImage& result);

protected:
    // Copies the pixels of `source` into `result`, prepared for it: the work
    // of a filter that has no picture to work from.
    static void copyPixels(const QImage& source, QImage& result);

    // applySampled() for work whose result pixel depends on the source pixels
    // at most `reach` pixels away (edges repeated) and on nothing else but
    // their position modulo `alignment`: apply() on the part of the source
    // around the grid's area, the samples taken from its result.
    bool applyAround(const QImage& source, const SampleGrid& grid, QImage& result, const FilterSettings& settings,
                     int reach, int alignment = 1) const;

    // Makes `result` a premultiplied ARGB image of the grid's size, as
    // prepareResult() does; false (and `result` null) without the memory.
    static bool prepareSampled(const SampleGrid& grid, QImage& result);

private:
    const Description info;
};
