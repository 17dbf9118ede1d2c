/*
 * Wraps a window-modal progress dialog whose callback turns a step number into a bar update and a
 * keep-going answer.
 */
#include "progressdialog.h"

namespace {

int minimumDurationOfAll = -1;

} // namespace

ProgressDialog::ProgressDialog(const QString& label, int steps, QWidget* parent, int minimumDuration)
    : QProgressDialog(label, tr("Cancel"), 0, steps, parent)
{
    setWindowModality(Qt::WindowModal);
    const int duration = minimumDurationOfAll >= 0 ? minimumDurationOfAll : minimumDuration;
    if (duration >= 0)
        setMinimumDuration(duration);
}

ProgressCallback ProgressDialog::callback()
{
    return [this](int step) {
        // A modal dialog handles pending events inside setValue(), so a press on Cancel shows up
        // in wasCanceled() right after.
        setValue(step);
        return !wasCanceled();
    };
}

void ProgressDialog::setMinimumDurationOfAll(int ms)
{
    minimumDurationOfAll = ms;
}
