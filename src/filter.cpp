/*
 * Runs an effect's pixel work between an undo snapshot and a masked write-back. runSteps() takes
 * the snapshot first, prepares one working image shared by all filters, and hands the result to
 * the canvas only when the work reports that it finished.
 */
#include "filter.h"

#include "canvas.h"
#include "sliderdialog.h"

#include <QImage>
#include <QProgressDialog>
#include <QWidget>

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
    // A repeat counts as accepted and leaves *value as it was.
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
    canvas->undoSnapshot();
    const QImage& source = canvas->image();
    QImage& result = workingImage();
    prepareResult(source, result);

    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, maximum, parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    if (progressMinimumDuration >= 0)
        progress.setMinimumDuration(progressMinimumDuration);
    // Once Cancel is pressed the callback returns false; unfinished work skips the write-back, but
    // the snapshot is already taken.
    const bool finished = work(source, result, [&progress](int step) {
        progress.setValue(step);
        return !progress.wasCanceled();
    });
    if (finished)
        canvas->applyImageWithMask(result);
    progress.close();
}

QImage& Filter::workingImage()
{
    // Kept between runs so that an image of the same size reuses the buffer.
    static QImage image;
    return image;
}

void Filter::prepareResult(const QImage& source, QImage& result)
{
    // A reused buffer is detached, so that writing to it cannot change a copy still sharing its
    // pixels.
    if (result.size() != source.size() || result.format() != QImage::Format_ARGB32_Premultiplied)
        result = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
    else
        result.detach();
}
