#include "bumpfilter.h"
#include "canvas.h"
#include "feedbackrandom.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "invertfilter.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "testutil.h"

#include <QPainter>
#include <QtTest>

#include <memory>
#include <vector>

using namespace filtertest;

// Every filter's pixel work gives the same bytes on any number of threads as
// on one: over sizes that make bands of one row, odd widths, partial tiles,
// rows wide enough for the relief to go in strips of columns on several
// threads and, for the mosaic, stamps taller than a band and a run that one
// thread draws in two chunks and more threads in one; and the whole command
// the same under a selection.

namespace {

std::unique_ptr<Filter> make_filter(const QString& name)
{
    if (name == "Morlert")
        return std::make_unique<InvertFilter>(nullptr);
    if (name == "Morlelate")
        return std::make_unique<MorlelateFilter>(nullptr);
    if (name == "Morlify")
        return std::make_unique<MorlifyFilter>(nullptr);
    if (name == "Morlelure")
        return std::make_unique<BumpFilter>(nullptr);
    return std::make_unique<MorlonimateFilter>(nullptr);
}

// The pixel work on `threads` threads; the mosaic from a fixed seed.
QImage work_on(int threads, const Filter& filter, const QImage& source, int value)
{
    const ThreadCap scope(threads);
    MorlelateFilter::generator().seed(77);
    return applied(filter, source, {value});
}

// The menu command, repeated with `value` remembered, on a canvas of `source`
// with an ellipse and a rectangle selected.
QImage command_on(int threads, const QString& name, const QImage& source)
{
    const ThreadCap scope(threads);
    Canvas canvas(source);
    canvas.resize(200, 150);
    canvas.init();
    QPainter painter(&canvas.mask());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(5, 7, source.width() / 2, source.height() - 9));
    painter.fillRect(QRect(source.width() * 2 / 3, 3, 11, source.height() / 2), Qt::color1);
    painter.end();
    canvas.updateMaskStuff();
    MorlelateFilter::generator().seed(78);
    FilterRunner(nullptr, nullptr).repeat(make_filter(name).get(), &canvas);
    return canvas.image();
}

const std::vector<int> threadCounts = {2, 3, 4, 7, 16};

} // namespace

class TestParallelFilters : public QObject
{
    Q_OBJECT

private slots:
    void sameAsOneThread_data();
    void sameAsOneThread();
    void commandUnderSelectionSameAsOneThread_data();
    void commandUnderSelectionSameAsOneThread();
    void cancelStopsEveryThread_data();
    void cancelStopsEveryThread();
};

void TestParallelFilters::sameAsOneThread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("size");
    struct Row
    {
        const char* name;
        int value;
    };
    const Row filters[] = {{"Morlert", 0},    {"Morlify", 25},     {"Morlify", 100},     {"Morlelure", 50},
                           {"Morlelure", -100}, {"Morlonimate", 0}, {"Morlelate", 4},     {"Morlelate", 16},
                           {"Morlelate", 100}};
    const QSize sizes[] = {{1, 1}, {7, 5}, {131, 3}, {257, 129}, {301, 640}, {1001, 97}, {2003, 300}};
    for (const Row& filter : filters)
        for (const QSize& size : sizes)
            QTest::addRow("%s %d, %dx%d", filter.name, filter.value, size.width(), size.height())
                << QString(filter.name) << filter.value << size;
    // 4.7 M stamps of 8 rows: one thread draws them in a chunk of 4 M stamps
    // and one of 0.5 M, two threads and more in a single chunk.
    QTest::newRow("Morlelate 4, 4096x4608, two chunks on one thread")
        << QString("Morlelate") << 4 << QSize(4096, 4608);
}

void TestParallelFilters::sameAsOneThread()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(QSize, size);
    const std::unique_ptr<Filter> filter = make_filter(name);
    const QImage source = noiseImage(size.width(), size.height(), 31, true);
    const QImage expected = work_on(1, *filter, source, value);
    QVERIFY(!expected.isNull());
    for (int threads : threadCounts) {
        const QImage result = work_on(threads, *filter, source, value);
        COMPARE_IMAGES(result, expected);
    }
}

void TestParallelFilters::commandUnderSelectionSameAsOneThread_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"Morlert", "Morlelate", "Morlify", "Morlelure", "Morlonimate"})
        QTest::newRow(name) << QString(name);
}

void TestParallelFilters::commandUnderSelectionSameAsOneThread()
{
    QFETCH(QString, name);
    const QImage source = noiseImage(203, 157, 5, false);
    const QImage expected = command_on(1, name, source);
    QVERIFY(expected != source);
    for (int threads : threadCounts) {
        const QImage result = command_on(threads, name, source);
        COMPARE_IMAGES(result, expected);
    }
}

void TestParallelFilters::cancelStopsEveryThread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("refused");
    QTest::newRow("Morlify") << "Morlify" << 25 << 3;
    QTest::newRow("Morlelure") << "Morlelure" << 50 << 3;
    QTest::newRow("Morlonimate") << "Morlonimate" << 0 << 3;
    QTest::newRow("Morlelate") << "Morlelate" << 16 << 300;
}

// A refused step ends the work at once on every thread count: the steps up
// to the refused one are reported in order, each once, and no more.
void TestParallelFilters::cancelStopsEveryThread()
{
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(int, refused);
    const std::unique_ptr<Filter> filter = make_filter(name);
    const QImage source = noiseImage(640, 480, 8, false);
    const int stride = name == "Morlelate" ? 100 : 1;
    std::vector<int> expected;
    for (int step = 0; step <= refused; step += stride)
        expected.push_back(step);
    for (int threads : std::vector<int> {1, 2, 4, 16}) {
        const ThreadCap scope(threads);
        std::vector<int> steps;
        QImage result;
        QVERIFY(!filter->apply(source, result, {value}, [&](int step) {
            steps.push_back(step);
            return step < refused;
        }));
        QCOMPARE(steps, expected);
    }
}

QTEST_MAIN(TestParallelFilters)
#include "tst_filters_parallel.moc"
