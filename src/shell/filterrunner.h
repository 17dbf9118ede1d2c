#pragma once

#include "filtersettings.h"

#include <QObject>
#include <QPainter>
#include <QPointer>

#include <functional>
#include <map>

class Canvas;
class Filter;
class QImage;
class QWidget;
class ToolHost;

// Runs the filters of one window. A run asks for the filter's settings in a
// ParameterDialog (unless it has no parameters), previewing them on the
// canvas while they are chosen, records exactly one undo step, builds the
// result in a working image while a window-modal progress dialog counts the
// steps (for filters that have a progress text) and hands the finished result
// to the document, which keeps it inside the selection. Remembers the settings
// each filter was last run with and which filter ran last. GUI thread only;
// every canvas passed in is non-null.
class FilterRunner : public QObject
{
    Q_OBJECT

public:
    // Dialogs are parented to `window`, which owns the runner; a run refused
    // for want of memory is told to `host` (when not null).
    FilterRunner(QWidget* window, ToolHost* host);
    ~FilterRunner() override;

    // Asks for `filter`'s settings starting from the remembered ones, then
    // runs it with them and remembers them; a cancelled dialog changes
    // nothing. `filter` becomes the last filter all the same. A filter that
    // is not ready does nothing.
    void run(Filter* filter, Canvas* canvas);
    // Runs `filter` with its remembered settings, without asking, and makes
    // it the last filter.
    void repeat(Filter* filter, Canvas* canvas);
    // repeat() of the last filter; nothing before the first run.
    void repeatLast(Canvas* canvas);

    // Null before the first run, and once that filter is gone.
    Filter* lastFilter() const { return last; }
    // The settings a repeat would use: the filter's defaults until a dialog
    // for it was accepted.
    FilterSettings settingsOf(const Filter* filter) const;

private:
    // Asks in a dialog starting at `settings`, previewing on `canvas` while
    // the dialog's "Preview" box (remembered in the settings) is checked,
    // and stores an accepted choice in `settings`. False when the user
    // cancelled. The preview is gone on return.
    bool ask(const Filter& filter, Canvas* canvas, FilterSettings& settings);
    // The pixel work with its progress dialog, written by write(); a
    // filter's change (Filter::Description::change) on the whole picture
    // made in place instead.
    void execute(const Filter& filter, Canvas* canvas, const FilterSettings& settings);
    // The one undoable write of a run: prepares the working image, takes the
    // document's edit of the selection's bounds, lets `work` build the result
    // from the picture, then lays it on the picture with `composition` inside
    // the selection. When the memory
    // cannot be had, shows the low-memory text with image, mask and history
    // as they were; a `work` that fails leaves the image and the snapshot.
    void write(Canvas* canvas, QPainter::CompositionMode composition,
               const std::function<bool(const QImage& source, QImage& result)>& work) const;
    void remember(const Filter* filter, const FilterSettings& settings);
    void showLowMemory() const;

    QWidget* window;
    ToolHost* host;
    QPointer<Filter> last;
    std::map<const Filter*, FilterSettings> remembered;
};
