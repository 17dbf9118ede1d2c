#pragma once

#include <QString>

// Whether `path` names an ordinary, readable, non-empty file that a reader
// may open without blocking (pipes and devices are refused: a reader would
// wait on them or never reach their end). On failure returns false and puts
// a short reason for the user in `reason` (no file name, no full stop).
bool check_readable_file(const QString& path, QString* reason);
