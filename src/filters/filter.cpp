#include "filter.h"

#include "canvas.h"
#include "filterpreview.h"
#include "mainwindow.h"
#include "memorypool.h"
#include "samplegrid.h"
#include "sliderdialog.h"

#include <QImage>
#include <QProgressDialog>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <new>

namespace {

int progressMinimumDuration = -1;

// Whether the parameter dialogs preview their filter: one choice for all.
const char* const previewKey = "filters/preview";

bool every_step(int)
{
    return true;
}

} // namespace

Filter::Filter(const Description& description, QWidget* parent)
    : QObject(parent)
    , description(description)
    , value(description.defaultValue)
{
}

Filter::~Filter() = default;

QString Filter::name() const
{
    return tr(description.name);
}

void Filter::setProgressMinimumDuration(int ms)
{
    progressMinimumDuration = ms;
}

bool Filter::isReady() const
{
    return true;
}

int Filter::stepCount(const QSize& area, int) const
{
    return area.height() - 1;
}

QWidget* Filter::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

bool Filter::askParameter(Canvas* canvas)
{
    if (!description.parameterLabel)
        return true;
    SliderDialog dialog(name(), tr(description.parameterLabel), value, description.minimum, description.maximum,
                        parentWidget());
    dialog.addPreviewBox(QSettings().value(previewKey, true).toBool());
    FilterPreview preview(*this, canvas, dialog.value(), dialog.isPreviewOn());
    connect(&dialog, &SliderDialog::valueChanged, &preview, &FilterPreview::setValue);
    connect(&dialog, &SliderDialog::previewToggled, &preview, [&preview](bool on) {
        QSettings().setValue(previewKey, on);
        preview.setEnabled(on);
    });
    if (!dialog.exec())
        return false;
    value = dialog.value();
    return true;
}

void Filter::run(Canvas* canvas, bool repeat)
{
    if (!isReady() || (!repeat && !askParameter(canvas)))
        return;
    QImage result;
    if (!beginEdit(canvas, result))
        return;
    const QImage& source = canvas->image();

    std::unique_ptr<QProgressDialog> dialog;
    ProgressCallback progress = every_step;
    if (description.progressLabel) {
        dialog = std::make_unique<QProgressDialog>(tr(description.progressLabel), tr("Cancel"), 0,
                                                   stepCount(source.size(), value), parentWidget());
        dialog->setWindowModality(Qt::WindowModal);
        if (progressMinimumDuration >= 0)
            dialog->setMinimumDuration(progressMinimumDuration);
        progress = [shown = dialog.get()](int step) {
            shown->setValue(step);
            return !shown->wasCanceled();
        };
    }
    bool finished = false;
    try {
        finished = apply(source, result, value, progress);
    } catch (const std::bad_alloc&) {
        // The work's own tables could not be had: handled like a cancel, the
        // image untouched and the snapshot kept.
        showLowMemory();
    }
    if (finished && !canvas->applyImageWithMask(std::move(result)))
        showLowMemory();
    if (dialog)
        dialog->close();
}

bool Filter::applySampled(const QImage& source, const SampleGrid& grid, QImage& result, int value) const
{
    const QImage samples = grid.gather(source);
    if (samples.isNull()) {
        result = QImage();
        return false;
    }
    return apply(samples, result, value, every_step);
}

bool Filter::samplesRowsApart() const
{
    return true;
}

bool Filter::beginEdit(Canvas* canvas, QImage& result) const
{
    // Under a selection the step saves what the result can change before the
    // work starts; with none, applyImageWithMask() hands the step the old
    // image whole.
    if (prepareResult(canvas->image(), result) && canvas->undoSnapshot(canvas->selectionBounds()))
        return true;
    showLowMemory();
    return false;
}

void Filter::showLowMemory() const
{
    if (auto* window = qobject_cast<MainWindow*>(parent()))
        window->showLowMemory();
}

bool Filter::prepareResult(const QImage& source, QImage& result)
{
    if (result.size() != source.size() || result.format() != QImage::Format_ARGB32_Premultiplied
        || !result.isDetached()) {
        // The old buffer goes first, so that the two never need memory together.
        result = QImage();
        result = MemoryPool::instance().takeImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    }
    return !result.isNull();
}

bool Filter::prepareSampled(const SampleGrid& grid, QImage& result)
{
    if (result.size() != grid.size() || result.format() != QImage::Format_ARGB32_Premultiplied
        || !result.isDetached())
        result = QImage(grid.size(), QImage::Format_ARGB32_Premultiplied);
    return !result.isNull();
}

void Filter::copyPixels(const QImage& source, QImage& result)
{
    const size_t rowBytes = size_t(source.width()) * 4;
    for (int y = 0; y < source.height(); ++y)
        std::copy_n(source.constScanLine(y), rowBytes, result.scanLine(y));
}
