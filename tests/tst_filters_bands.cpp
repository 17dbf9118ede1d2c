/*
 * Calls run_in_bands() with a work callback that counts rows and a progress callback that records
 * steps, then checks the records once the call has returned; other tests read thread_count() under
 * different caps. The work callback may run on several threads at once, so what it writes is
 * atomic. The progress callback writes plain variables, because it has to run on the calling
 * thread.
 */
#include "filtertestutil.h"
#include "runinbands.h"
#include "threadcount.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// The band helper behind the filters' threads: every row worked exactly
// once, progress on the calling thread in row order, a refusal that stops
// every thread before run_in_bands returns, and the thread count's cap.

using filtertest::ThreadCap;

class TestBands : public QObject
{
    Q_OBJECT

private slots:
    void everyRowOnceProgressInOrder_data();
    void everyRowOnceProgressInOrder();
    void refusalStopsEveryThread_data();
    void refusalStopsEveryThread();
    void threadCountFollowsTheCap();
    void threadCountCapHoldsOnItsThreadOnly();
};

void TestBands::everyRowOnceProgressInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("bandRows");
    QTest::newRow("one thread, bands of 16") << 1 << 1000 << 16;
    QTest::newRow("no rows") << 4 << 0 << 16;
    QTest::newRow("one row") << 4 << 1 << 16;
    QTest::newRow("bands of one row") << 4 << 3 << 1;
    // Five rows in twos make only three bands, too few to go round.
    QTest::newRow("more threads than bands") << 16 << 5 << 2;
    // The last of the 101 bands holds a single row, number 1000.
    QTest::newRow("uneven last band") << 7 << 1001 << 10;
    QTest::newRow("16 threads, bands of one row") << 16 << 2000 << 1;
}

void TestBands::everyRowOnceProgressInOrder()
{
    QFETCH(int, threads);
    QFETCH(int, rows);
    QFETCH(int, bandRows);
    const ThreadCap scope(threads);
    // One counter more than there are rows, so the vector is not empty in the "no rows" case.
    std::vector<std::atomic<int>> worked(size_t(rows) + 1);
    std::atomic<bool> onlyOwnRows {true};
    const QThread* caller = QThread::currentThread();
    bool progressOnCaller = true;
    std::vector<int> steps;
    QVERIFY(run_in_bands(rows, bandRows, [&](int begin, int end) {
        // A band starts at a multiple of bandRows, and the last may be shorter. A breach is only
        // noted here and checked on the test's own thread after the run.
        if (begin < 0 || end > rows || end - begin > bandRows || begin % bandRows != 0)
            onlyOwnRows = false;
        for (int y = begin; y < end; ++y)
            ++worked[size_t(y)];
    }, [&](int step) {
        progressOnCaller = progressOnCaller && QThread::currentThread() == caller;
        steps.push_back(step);
        return true;
    }));
    QVERIFY(onlyOwnRows);
    QVERIFY(progressOnCaller);
    for (int y = 0; y < rows; ++y)
        QCOMPARE(worked[size_t(y)].load(), 1);
    QCOMPARE(int(steps.size()), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(steps[size_t(i)], i);
}

void TestBands::refusalStopsEveryThread_data()
{
    QTest::addColumn<int>("threads");
    // These are upper limits: thread_count() does not exceed the machine's own count, so a small
    // machine runs the later rows with fewer threads.
    for (int threads : {1, 2, 4, 16})
        QTest::addRow("%d threads", threads) << threads;
}

// Bands of a millisecond each: refused at the first step, the run ends long
// before all 2000 are done, and once it has returned no band runs any more.
void TestBands::refusalStopsEveryThread()
{
    QFETCH(int, threads);
    const ThreadCap scope(threads);
    std::atomic<int> started {0};
    std::atomic<int> inside {0};
    std::vector<int> steps;
    QVERIFY(!run_in_bands(2000, 1, [&](int, int) {
        ++started;
        ++inside;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
    }, [&](int step) {
        steps.push_back(step);
        return false;
    }));
    // The refusal also ends the progress calls: no step after 0 is reported.
    QCOMPARE(steps, std::vector<int> {0});
    QCOMPARE(inside.load(), 0);
    const int atReturn = started.load();
    QVERIFY2(atReturn < 1000, qPrintable(QString::number(atReturn)));
    // A thread still at work would begin a band about every millisecond, so this wait is long
    // enough to see `started` move.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QCOMPARE(started.load(), atReturn);
}

void TestBands::threadCountFollowsTheCap()
{
    const int machine = std::max(1, QThread::idealThreadCount());
    QCOMPARE(thread_count(), machine);
    {
        const ThreadCap scope(1);
        QCOMPARE(thread_count(), 1);
    }
    {
        const ThreadCap scope(machine + 5);
        QCOMPARE(thread_count(), machine);
    }
    // Neither a word nor zero acts as a cap; the count stays at the machine's.
    qputenv("PINTAMO_THREADS", "none");
    QCOMPARE(thread_count(), machine);
    qputenv("PINTAMO_THREADS", "0");
    QCOMPARE(thread_count(), machine);
    qunsetenv("PINTAMO_THREADS");
}

void TestBands::threadCountCapHoldsOnItsThreadOnly()
{
    const int machine = std::max(1, QThread::idealThreadCount());
    {
        const ThreadCountCap outer(2);
        QCOMPARE(thread_count(), std::min(machine, 2));
        {
            // Nested caps combine to the smallest, so the looser one changes nothing. Leaving the
            // block brings back the outer 2.
            const ThreadCountCap looser(machine + 5);
            QCOMPARE(thread_count(), std::min(machine, 2));
            const ThreadCountCap tighter(1);
            QCOMPARE(thread_count(), 1);
        }
        QCOMPARE(thread_count(), std::min(machine, 2));
        int elsewhere = 0;
        std::thread other([&] { elsewhere = thread_count(); });
        // `elsewhere` is read only after join(), so the two threads never touch it at the same
        // time.
        other.join();
        QCOMPARE(elsewhere, machine);
        {
            const ThreadCap environment(1);
            QCOMPARE(thread_count(), 1);
        }
    }
    {
        // A cap object of 0 still leaves one thread, unlike a 0 in the variable, which is ignored.
        const ThreadCountCap none(0);
        QCOMPARE(thread_count(), 1);
    }
    QCOMPARE(thread_count(), machine);
}

QTEST_MAIN(TestBands)
#include "tst_filters_bands.moc"
