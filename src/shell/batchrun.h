#pragma once

#include "commandline.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

// A batch command line's work, without a window or a display: lists the
// filters, or reads every input file (an OpenRaster file's layers flattened),
// applies the filters in order to its whole picture as the editor would with
// no selection, and writes the result through the editor's save path (whole
// or not at all; an OpenRaster file as one layer). Files are worked on
// several at a time, as many as there are threads (thread_count()) and
// files, each filter's pixel work then sharing the threads out. Needs a
// QGuiApplication (the image format plug-ins, and the pixmaps some filters
// build their pictures with); the offscreen platform does.
class BatchRun
{
    Q_DECLARE_TR_FUNCTIONS(BatchRun)

public:
    // Exit statuses: every file written; some file not read or not written
    // (the others are); a command line that cannot run (nothing is written).
    static constexpr int succeeded = 0;
    static constexpr int someFailed = 1;
    static constexpr int refused = CommandLine::usageError;

    explicit BatchRun(const CommandLine::Batch& batch);

    // Does the run: the listing to `output`, a line per file done and every
    // failure to `errors`, as they happen (any thread, one line at a time).
    // Returns one of the exit statuses.
    int exec(FILE* output, FILE* errors) const;

private:
    const CommandLine::Batch batch;
};
