#include "runinbands.h"

#include "threadcount.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// One run, shared by the caller and the pool tasks. A task that starts after
// the caller has closed the run (the pool was busy and the caller did the
// bands itself) touches nothing but this, which it keeps alive.
struct BandRun
{
    BandRun(const BandWork& work, int rows, int bandRows)
        : work(work)
        , rows(rows)
        , bandRows(bandRows)
        , bandCount((rows + bandRows - 1) / bandRows)
    {
    }

    const BandWork& work;
    const int rows;
    const int bandRows;
    const int bandCount;
    std::atomic<int> nextBand {0};
    std::atomic<bool> stopped {false};

    std::mutex mutex;
    std::condition_variable changed;
    int rowsDone = 0; // guarded by mutex, as are the two below
    int active = 0;   // tasks inside work
    bool closed = false;
};

// Does the next band; false when none is left or the run has been stopped.
bool do_band(BandRun& run)
{
    if (run.stopped.load(std::memory_order_relaxed))
        return false;
    const int band = run.nextBand.fetch_add(1, std::memory_order_relaxed);
    if (band >= run.bandCount)
        return false;
    const int begin = band * run.bandRows;
    const int end = std::min(run.rows, begin + run.bandRows);
    run.work(begin, end);
    {
        const std::lock_guard<std::mutex> lock(run.mutex);
        run.rowsDone += end - begin;
    }
    run.changed.notify_all();
    return true;
}

void help(const std::shared_ptr<BandRun>& run)
{
    {
        const std::lock_guard<std::mutex> lock(run->mutex);
        if (run->closed)
            return;
        ++run->active;
    }
    while (do_band(*run)) {
    }
    {
        const std::lock_guard<std::mutex> lock(run->mutex);
        --run->active;
    }
    run->changed.notify_all();
}

} // namespace

bool run_in_bands(int rows, int bandRows, const BandWork& work, const ProgressCallback& progress)
{
    if (rows <= 0)
        return true;
    const auto run = std::make_shared<BandRun>(work, rows, std::max(1, bandRows));
    const int helpers = std::min(thread_count(), run->bandCount) - 1;
    for (int i = 0; i < helpers; ++i)
        QThreadPool::globalInstance()->start([run] { help(run); });

    int reported = 0;
    // Reports the steps up to `done` - 1; false (and the run stopped) when refused.
    const auto report = [&](int done) {
        for (; reported < done; ++reported) {
            if (progress && !progress(reported)) {
                run->stopped = true;
                return false;
            }
        }
        return true;
    };

    bool accepted = true;
    while (accepted && do_band(*run)) {
        int done;
        {
            const std::lock_guard<std::mutex> lock(run->mutex);
            done = run->rowsDone;
        }
        accepted = report(done);
    }

    // Every band is taken or the run is stopped: wait for the helpers still
    // at work, reporting the rows they finish meanwhile.
    std::unique_lock<std::mutex> lock(run->mutex);
    run->closed = true;
    for (;;) {
        if (accepted && reported < run->rowsDone) {
            const int done = run->rowsDone;
            lock.unlock();
            accepted = report(done);
            lock.lock();
            continue;
        }
        if (run->active == 0)
            break;
        run->changed.wait(lock);
    }
    return accepted && run->rowsDone == rows;
}

int band_rows(int rows, qint64 rowCost)
{
    constexpr qint64 bandCost = 64 * 1024;
    const qint64 byCost = bandCost / std::max<qint64>(1, rowCost);
    const qint64 byBalance = rows / (8 * qint64(thread_count()));
    return int(std::clamp<qint64>(std::min(byCost, byBalance), 1, std::max(1, rows)));
}
