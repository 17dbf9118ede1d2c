#include "openstartupfile.h"

#include "mainwindow.h"

bool open_startup_file(MainWindow* window, const QStringList& arguments)
{
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && argument.startsWith(QLatin1Char('-')))
            continue;
        return window->openFile(argument);
    }
    return false;
}
