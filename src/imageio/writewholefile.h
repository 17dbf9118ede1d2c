#pragma once

#include <QString>

#include <functional>

class QSaveFile;

// What writes a file's content: true when all of it was written; on failure
// false, with a short reason for the user in `reason`.
using FileContentWriter = std::function<bool(QSaveFile* file, QString* reason)>;

// Writes the file `path` with `write`, into a temporary file beside it that
// is renamed over `path` only when the whole content was written and
// flushed: a failure leaves an existing file untouched and no temporary file
// behind. Refuses a path whose folder does not exist. On failure returns
// false and puts a short reason for the user in `reason` (no file name, no
// full stop).
bool write_whole_file(const QString& path, const FileContentWriter& write, QString* reason);
