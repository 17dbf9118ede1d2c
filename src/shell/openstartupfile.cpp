/*
 * Passes a non-empty name to openFile(); an empty one yields false.
 */
#include "openstartupfile.h"

#include "mainwindow.h"

bool open_startup_file(MainWindow* window, const QString& file)
{
    return !file.isEmpty() && window->openFile(file);
}
