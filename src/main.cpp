/*
 * Shows the main window and runs Qt's event loop until exit.
 */
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MainWindow window;
    window.resize(800, 500);
    window.show();
    return app.exec();
}
