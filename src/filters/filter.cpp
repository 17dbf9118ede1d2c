#include "filter.h"

#include "canvas.h"
#include "mainwindow.h"
#include "sliderdialog.h"

#include <QImage>
#include <QProgressDialog>
#include <QWidget>

#include <new>

namespace {

int progressMinimumDuration = -1;

} // namespace

Filter::Filter(QWidget* parent)
    : QObject(parent)
{
}

Filter::~Filter() = default;

void Filter::setProgressMinimumDuration(int ms)
{
    progressMinimumDuration = ms;
}

QWidget* Filter::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

bool Filter::askParameter(bool repeat, const QString& title, const QString& label, int minimum, int maximum,
                          int* value) const
{
    if (repeat)
        return true;
    SliderDialog dialog(title, label, *value, minimum, maximum, parentWidget());
    if (!dialog.exec())
        return false;
    *value = dialog.value();
    return true;
}

void Filter::runSteps(Canvas* canvas, const QString& label, int maximum, const Work& work) const
{
    QImage& result = workingImage();
    if (!beginEdit(canvas, result))
        return;
    const QImage& source = canvas->image();

    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, maximum, parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    if (progressMinimumDuration >= 0)
        progress.setMinimumDuration(progressMinimumDuration);
    bool finished = false;
    try {
        finished = work(source, result, [&progress](int step) {
            progress.setValue(step);
            return !progress.wasCanceled();
        });
    } catch (const std::bad_alloc&) {
        // The work's own tables could not be had: handled like a cancel, the
        // image untouched and the snapshot kept.
        showLowMemory();
    }
    if (finished)
        canvas->applyImageWithMask(result);
    progress.close();
}

bool Filter::beginEdit(Canvas* canvas, QImage& result) const
{
    if (prepareResult(canvas->image(), result) && canvas->undoSnapshot())
        return true;
    showLowMemory();
    return false;
}

void Filter::showLowMemory() const
{
    if (auto* window = qobject_cast<MainWindow*>(parent()))
        window->showLowMemory();
}

QImage& Filter::workingImage()
{
    static QImage image;
    return image;
}

bool Filter::prepareResult(const QImage& source, QImage& result)
{
    if (result.size() != source.size() || result.format() != QImage::Format_ARGB32_Premultiplied
        || !result.isDetached()) {
        // The old buffer goes first, so that the two never need memory together.
        result = QImage();
        result = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    }
    return !result.isNull();
}
