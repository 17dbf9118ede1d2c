#include "filterrunner.h"

#include "canvas.h"
#include "channelhistograms.h"
#include "filter.h"
#include "filterpreview.h"
#include "parameterdialog.h"
#include "progressdialog.h"
#include "tool.h"

#include <QImage>
#include <QSettings>
#include <QWidget>

#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace {

// Whether the parameter dialogs preview their filter: one choice for all.
const char* const previewKey = "filters/preview";

bool every_step(int)
{
    return true;
}

} // namespace

FilterRunner::FilterRunner(QWidget* window, ToolHost* host)
    : QObject(window)
    , window(window)
    , host(host)
{
}

FilterRunner::~FilterRunner() = default;

FilterSettings FilterRunner::settingsOf(const Filter* filter) const
{
    const auto found = remembered.find(filter);
    return found != remembered.end() ? found->second : filter->defaultSettings();
}

void FilterRunner::remember(const Filter* filter, const FilterSettings& settings)
{
    // A key is dropped with its filter, so that a filter made later at the
    // same address starts from its own defaults.
    if (remembered.find(filter) == remembered.end())
        connect(filter, &QObject::destroyed, this, [this, filter]() { remembered.erase(filter); });
    remembered[filter] = settings;
}

void FilterRunner::run(Filter* filter, Canvas* canvas)
{
    last = filter;
    if (!filter->isReady())
        return;
    FilterSettings settings = settingsOf(filter);
    if (!ask(*filter, canvas, settings))
        return;
    remember(filter, settings);
    execute(*filter, canvas, settings);
}

void FilterRunner::repeat(Filter* filter, Canvas* canvas)
{
    last = filter;
    if (filter->isReady())
        execute(*filter, canvas, settingsOf(filter));
}

void FilterRunner::repeatLast(Canvas* canvas)
{
    if (last)
        repeat(last, canvas);
}

bool FilterRunner::ask(const Filter& filter, Canvas* canvas, FilterSettings& settings)
{
    const Filter::Description& description = filter.description();
    if (description.parameters.empty())
        return true;
    ParameterDialog dialog(filter.name(), description.parameters, settings, window);
    if (description.showsHistogram)
        dialog.addHistogram(channel_histograms(canvas->document()->image()));
    std::optional<FilterPreview> preview;
    if (description.previews) {
        dialog.addPreviewBox(QSettings().value(previewKey, true).toBool());
        preview.emplace(filter, canvas, dialog.settings(), dialog.isPreviewOn());
        FilterPreview* shown = &*preview;
        connect(&dialog, &ParameterDialog::settingsChanged, shown, &FilterPreview::setSettings);
        connect(&dialog, &ParameterDialog::previewToggled, shown, [shown](bool on) {
            QSettings().setValue(previewKey, on);
            shown->setEnabled(on);
        });
    }
    if (!dialog.exec())
        return false;
    settings = dialog.settings();
    return true;
}

void FilterRunner::execute(const Filter& filter, Canvas* canvas, const FilterSettings& settings)
{
    Document* document = canvas->document();
    if (filter.description().change && document->selectionBounds().isEmpty()) {
        // The work is a change made in place: no working image, and a step
        // that keeps no pixels. The edit has given the picture pixels of its
        // own, so the change needs no memory.
        DocumentEdit edit = document->edit(QRect());
        if (!edit.isOpen() || !edit.applyChange(*filter.description().change))
            showLowMemory();
        return;
    }
    write(canvas, filter.description().composition, [&](const QImage& source, QImage& result) {
        std::unique_ptr<ProgressDialog> dialog;
        ProgressCallback progress = every_step;
        if (const char* label = filter.description().progressLabel) {
            dialog = std::make_unique<ProgressDialog>(Filter::tr(label), filter.stepCount(source.size(), settings),
                                                      window);
            progress = dialog->callback();
        }
        try {
            return filter.apply(source, result, settings, progress);
        } catch (const std::bad_alloc&) {
            // The work's own tables could not be had: handled like a cancel,
            // the image untouched and the snapshot kept.
            showLowMemory();
            return false;
        }
    });
}

void FilterRunner::write(Canvas* canvas, QPainter::CompositionMode composition,
                         const std::function<bool(const QImage&, QImage&)>& work) const
{
    // Under a selection the step saves what the result can change before the
    // work starts; with none, the result hands the step the old image whole.
    // The working image comes first, so that a refusal leaves no step behind.
    Document* document = canvas->document();
    QImage result;
    if (!Filter::prepareResult(document->layerImage(), result)) {
        showLowMemory();
        return;
    }
    DocumentEdit edit = document->edit(document->selectionBounds());
    if (!edit.isOpen()) {
        showLowMemory();
        return;
    }
    if (work(document->layerImage(), result) && !edit.applyResult(std::move(result), composition))
        showLowMemory();
}

void FilterRunner::showLowMemory() const
{
    if (host)
        host->showLowMemory();
}
