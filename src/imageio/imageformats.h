#pragma once

#include <QString>
#include <QStringList>

// The name filters of the open and save dialogs, built from the image formats
// the toolkit can read and write on this system, and the suffix rule of the
// save dialog.
class ImageFormats
{
public:
    // "Images (*.png ...)" with every readable suffix, PNG first, then "All files (*)".
    static QStringList openFilters();
    // One "<NAME> image (*.<suffix>)" filter per writable format, PNG first.
    static QStringList saveFilters();
    // `path` with the first suffix of `filter` appended when the file name has
    // no suffix of its own; otherwise `path` unchanged.
    static QString withFilterSuffix(const QString& path, const QString& filter);
};
