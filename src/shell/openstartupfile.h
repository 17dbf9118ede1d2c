#pragma once

#include "loadpicture.h"

#include <QFuture>
#include <QString>

class MainWindow;

// Starts reading `file`, the picture named on the command line
// (CommandLine::file()), on a worker thread, so that it is read while the
// splash shows and the window is built; an empty name reads nothing.
QFuture<LoadedPicture> start_reading_startup_file(const QString& file);

// Opens `file` in `window` once `reading` (from start_reading_startup_file())
// has finished, waiting for it, with the same warning as File, Open when it
// did not load. Returns true when a file was named and opened.
bool open_startup_file(MainWindow* window, const QString& file, QFuture<LoadedPicture> reading);
