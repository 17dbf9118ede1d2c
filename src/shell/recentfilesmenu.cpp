/*
 * Rebuilds the whole menu whenever it is given a list of paths, and turns a click on an entry into
 * fileChosen() with that entry's full path.
 */
#include "recentfilesmenu.h"

#include <QDir>
#include <QFileInfo>

RecentFilesMenu::RecentFilesMenu(QWidget* parent)
    : QMenu(tr("Open &Recent"), parent)
{
    setFiles({});
}

void RecentFilesMenu::setFiles(const QStringList& paths)
{
    shown = paths;
    clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        // "&10" would underline the 1 of entry ten as well as entry one.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        QString name = QFileInfo(path).fileName();
        // A single ampersand marks a shortcut letter in menu texts, so "a&b.jpg" becomes
        // "a&&b.jpg" and shows as it is spelt.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = addAction(QStringLiteral("%1 %2").arg(number, name));
        entry->setStatusTip(QDir::toNativeSeparators(path));
        entry->setToolTip(entry->statusTip());
        // The path is captured by value, since the loop's variable is gone when the entry is
        // clicked.
        connect(entry, &QAction::triggered, this, [this, path]() { emit fileChosen(path); });
    }
    addSeparator();
    QAction* clearList = addAction(tr("Clear List"));
    connect(clearList, &QAction::triggered, this, &RecentFilesMenu::clearChosen);
    menuAction()->setEnabled(!paths.isEmpty());
}
