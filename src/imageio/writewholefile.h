#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>

class QIODevice;

// What writes a file's content onto `file`: true when all of it was written;
// on failure false, with a short reason for the user in `reason`.
using FileContentWriter = std::function<bool(QIODevice* file, QString* reason)>;

// Writes the file `path` with `write`, into a temporary file beside it that
// is renamed over `path` only when the whole content was written and
// flushed: a failure leaves an existing file untouched and no temporary file
// behind. Every write and seek of `write` is watched (CheckedWriteDevice):
// one that fell short, on a full disk say, fails the file even when `write`
// took no notice. The new file has `permissions` from its creation, whatever
// the umask, when they are given; else those of the file it replaces or, for
// a new file, the umask's. Refuses a path whose folder does not exist. On
// failure returns false and puts a short reason for the user in `reason` (no
// file name, no full stop).
bool write_whole_file(const QString& path, const FileContentWriter& write, QString* reason,
                      QFileDevice::Permissions permissions = {});
