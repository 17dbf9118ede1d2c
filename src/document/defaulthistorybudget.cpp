/*
 * Works out a byte budget from two system queries; one that fails or reports no limit is skipped,
 * so with neither the largest qint64 comes back.
 */
#include "defaulthistorybudget.h"

#include <limits>

#include <sys/resource.h>
#include <unistd.h>

qint64 default_history_budget()
{
    qint64 budget = std::numeric_limits<qint64>::max();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        budget = qint64(pages) * pageSize / 4;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        budget = qMin(budget, qint64(limit.rlim_cur / 4));
    return budget;
}
