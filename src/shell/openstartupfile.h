#pragma once

#include <QStringList>

class MainWindow;

// Opens the first file named in `arguments` (QCoreApplication::arguments():
// the program name first, the toolkit's own options already taken out) in
// `window`, with the same warning as File, Open when it does not load.
// Arguments that begin with "-" are skipped, except after "--". Returns true
// when a file was named and opened.
bool open_startup_file(MainWindow* window, const QStringList& arguments);
