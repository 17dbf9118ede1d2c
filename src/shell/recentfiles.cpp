/*
 * Keeps a bounded list without repeats by putting paths through normal_path() before they are
 * compared or stored.
 */
#include "recentfiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString normal_path(const QString& path)
{
    // Works on the text alone, so remove() also matches a file already deleted, while a symbolic
    // link and its target stay two entries.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

RecentFiles::RecentFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (list.size() == capacity)
            break;
        if (path.isEmpty())
            continue;
        const QString normal = normal_path(path);
        if (!list.contains(normal))
            list.append(normal);
    }
}

void RecentFiles::add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString normal = normal_path(path);
    // Taken out before the trim, so re-adding a path to a full list drops no other.
    list.removeAll(normal);
    list.prepend(normal);
    while (list.size() > capacity)
        list.removeLast();
}

void RecentFiles::remove(const QString& path)
{
    list.removeAll(normal_path(path));
}

void RecentFiles::clear()
{
    list.clear();
}
