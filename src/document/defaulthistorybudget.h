#pragma once

#include <QtGlobal>

// The bytes the undo history of a canvas may hold when nothing else is set: a
// quarter of the machine's physical memory, and no more than a quarter of the
// process's address-space limit (RLIMIT_AS) when one is set. Read afresh on
// every call, so a limit set while the program runs is noticed.
qint64 default_history_budget();
