/*
 * Reads the startup picture on a worker thread and hands the result to the window; a
 * default-constructed, invalid future stands for no file named.
 */
#include "openstartupfile.h"

#include "loadpicture.h"
#include "mainwindow.h"

#include <QtConcurrent>

QFuture<LoadedPicture> start_reading_startup_file(const QString& file)
{
    if (file.isEmpty())
        return QFuture<LoadedPicture>();
    return QtConcurrent::run(load_picture, file);
}

bool open_startup_file(MainWindow* window, const QString& file, QFuture<LoadedPicture> reading)
{
    if (file.isEmpty() || !reading.isValid())
        return false;
    return window->openLoaded(file, reading.result());
}
