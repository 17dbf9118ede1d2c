/*
 * Limits the machine's thread count by PINTAMO_THREADS; an unset, non-numeric or non-positive
 * value changes nothing.
 */
#include "threadcount.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>

int thread_count()
{
    const int machine = std::max(1, QThread::idealThreadCount());
    bool ok = false;
    const int cap = qEnvironmentVariableIntValue("PINTAMO_THREADS", &ok);
    return ok && cap > 0 ? std::min(machine, cap) : machine;
}
