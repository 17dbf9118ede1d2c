#pragma once

#include "progresscallback.h"

#include <QProgressDialog>

// The progress of long work on the GUI thread: a window-modal dialog over
// `parent` with a Cancel button, shown once the work looks to take longer
// than its minimum duration. callback() is the work's ProgressCallback.
class ProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    // Steps 0 .. steps; shown after `minimumDuration` ms (negative: the
    // toolkit's default), unless setMinimumDurationOfAll() says otherwise.
    ProgressDialog(const QString& label, int steps, QWidget* parent, int minimumDuration = -1);

    // Sets the step; false once the user has cancelled. Valid while the
    // dialog lives.
    ProgressCallback callback();

    // How long (ms) every progress dialog made from now on waits before it
    // appears; negative leaves each its own. For tests: with 0 a dialog shows
    // from its second step on and then processes events at every step, so a
    // zero-delay timer can press its Cancel button.
    static void setMinimumDurationOfAll(int ms);
};
