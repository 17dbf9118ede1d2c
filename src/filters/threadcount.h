#pragma once

// The number of threads the pixel work of a filter uses: the machine's
// (QThread::idealThreadCount(), which follows the process's CPU affinity),
// capped by the environment variable PINTAMO_THREADS when it holds a positive
// number. Read on every call, so tests and benchmarks may change it between
// runs. Always at least 1; with 1 all the work runs on the calling thread.
int thread_count();
