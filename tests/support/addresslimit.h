#pragma once

// Runs code with the process's address space capped just above what it uses,
// for tests of what an operation does when its memory cannot be had.

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

#include <functional>

namespace addresslimit {

// The address space the process uses now, in bytes (0 when unknown).
inline qint64 in_use()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// False when no cap can be set here: no /proc, or a sanitizer build, whose
// shadow memory makes the address space in use enormous.
inline bool available()
{
    rlimit current;
    const qint64 used = in_use();
    return used > 0 && used < (qint64(1) << 40) && getrlimit(RLIMIT_AS, &current) == 0;
}

// Runs `operation` with `headroom` bytes of address space left, then lifts
// the cap again. Returns false when the cap could not be set.
inline bool run_with_headroom(qint64 headroom, const std::function<void()>& operation)
{
    rlimit original;
    if (getrlimit(RLIMIT_AS, &original) != 0)
        return false;
    rlimit capped = original;
    capped.rlim_cur = rlim_t(in_use() + headroom);
    if (setrlimit(RLIMIT_AS, &capped) != 0)
        return false;
    operation();
    setrlimit(RLIMIT_AS, &original);
    return true;
}

} // namespace addresslimit
