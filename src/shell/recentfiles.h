#pragma once

#include <QStringList>

// The pictures opened or saved most recently, most recent first, each once,
// at most `capacity` of them. Paths are kept absolute and clean, so that one
// file reached by two spellings is one entry.
class RecentFiles
{
public:
    static constexpr int capacity = 10;

    // Starts from `paths` (as remembered: empty entries, repeats and those
    // beyond the capacity are dropped).
    explicit RecentFiles(const QStringList& paths = {});

    QStringList paths() const { return list; }
    // Puts `path` first, taking it out of its old place.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

private:
    QStringList list;
};
