/*
 * Takes the smallest of the machine's thread count, the environment's cap and the calling thread's
 * own cap.
 */
#include "threadcount.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>

namespace {

// The cap of the innermost ThreadCountCap alive on this thread; 0 for none.
thread_local int threadCap = 0;

} // namespace

int thread_count()
{
    const int machine = std::max(1, QThread::idealThreadCount());
    bool ok = false;
    // A value that is not a number, or is zero or negative, is ignored.
    const int cap = qEnvironmentVariableIntValue("PINTAMO_THREADS", &ok);
    const int count = ok && cap > 0 ? std::min(machine, cap) : machine;
    return threadCap > 0 ? std::min(count, threadCap) : count;
}

ThreadCountCap::ThreadCountCap(int cap)
    : previous(threadCap)
{
    const int bounded = std::max(1, cap);
    // An inner cap can lower the limit but not raise it: 4 inside 2 stays 2.
    threadCap = previous > 0 ? std::min(previous, bounded) : bounded;
}

ThreadCountCap::~ThreadCountCap()
{
    // Restoring the saved value is right only when caps end in reverse order, on the thread that
    // made them.
    threadCap = previous;
}
