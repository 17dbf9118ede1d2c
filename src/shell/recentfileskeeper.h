#pragma once

#include "recentfiles.h"

#include <QObject>
#include <QStringList>

class RecentFilesMenu;
class QWidget;

// Keeps the recent files: read from the settings when built, stored there and
// shown in the menu at every change. A file chosen from the menu that is gone
// is taken off the list with a warning; any other is handed on as openChosen().
// A child of the main window, on the GUI thread.
class RecentFilesKeeper : public QObject
{
    Q_OBJECT

public:
    // `menu` shows the list and `window`, the parent, parents the warning;
    // neither is owned.
    RecentFilesKeeper(RecentFilesMenu* menu, QWidget* window);

    QStringList paths() const { return recent.paths(); }
    // `path` was just opened or saved: it goes first.
    void add(const QString& path);

signals:
    // The user chose `path`, which exists, from the menu. Emitted from the
    // event loop, after the menu has finished with its entry.
    void openChosen(const QString& path);

private:
    void choose(const QString& path);
    void clear();
    void store();

    RecentFiles recent;
    RecentFilesMenu* menu;
    QWidget* window;
};
