/*
 * Keeps the list in memory, the settings and the menu in step: each change is made in `recent`
 * first, then store() copies it to the other two. Choosing an existing file only emits
 * openChosen(); its place changes when add() is called.
 */
#include "recentfileskeeper.h"

#include "recentfilesmenu.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

const QString recentKey = QStringLiteral("recent/files");

} // namespace

RecentFilesKeeper::RecentFilesKeeper(RecentFilesMenu* menu, QWidget* window)
    : QObject(window)
    , recent(Settings().strings(recentKey))
    , menu(menu)
    , window(window)
{
    // Fills the menu only; entries dropped while loading stay in the settings until the next
    // store().
    menu->setFiles(recent.paths());
    // Queued: the menu rebuilds its entries, and the chosen one must not be
    // deleted while it is still emitting.
    connect(menu, &RecentFilesMenu::fileChosen, this, &RecentFilesKeeper::choose, Qt::QueuedConnection);
    connect(menu, &RecentFilesMenu::clearChosen, this, &RecentFilesKeeper::clear, Qt::QueuedConnection);
}

void RecentFilesKeeper::add(const QString& path)
{
    recent.add(path);
    store();
}

void RecentFilesKeeper::choose(const QString& path)
{
    if (QFileInfo::exists(path)) {
        emit openChosen(path);
        return;
    }
    QMessageBox::warning(window, tr("Open Recent"),
                         tr("\"%1\" no longer exists. It is taken off the list.").arg(QDir::toNativeSeparators(path)));
    // The warning is modal, so the entry goes only after the user dismisses it.
    recent.remove(path);
    store();
}

void RecentFilesKeeper::clear()
{
    recent.clear();
    store();
}

void RecentFilesKeeper::store()
{
    Settings().setStrings(recentKey, recent.paths());
    menu->setFiles(recent.paths());
}
