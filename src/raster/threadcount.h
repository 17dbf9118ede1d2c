#pragma once

// The number of threads the pixel work of a filter uses: the machine's
// (QThread::idealThreadCount(), which follows the process's CPU affinity),
// capped by the environment variable PINTAMO_THREADS when it holds a positive
// number. Read on every call, so tests and benchmarks may change it between
// runs. Always at least 1; with 1 all the work runs on the calling thread.
int thread_count();

// While one lives, thread_count() on the thread that made it is at most
// `cap` (at least 1). Caps nest: the lowest one holds. Work started from a
// worker with a cap leaves the other cores to the rest of the program.
class ThreadCountCap
{
public:
    explicit ThreadCountCap(int cap);
    ~ThreadCountCap();
    ThreadCountCap(const ThreadCountCap&) = delete;
    ThreadCountCap& operator=(const ThreadCountCap&) = delete;

private:
    int previous;
};
