#pragma once

#include <QString>

class MainWindow;

// Opens `file`, the picture named on the command line (CommandLine::file()),
// in `window`, with the same warning as File, Open when it does not load.
// Returns true when a file was named and opened.
bool open_startup_file(MainWindow* window, const QString& file);
