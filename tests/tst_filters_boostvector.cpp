#include "filtertestutil.h"
#include "morlifyfilter.h"
#include "testutil.h"

#include <QtTest>

using namespace filtertest;

// The colour boost has a vector path (where the processor has it) and the
// portable scalar path; both must give the same bytes for every colour.
class TestMorlifyVector : public QObject
{
    Q_OBJECT

private slots:
    void randomColoursAtEveryValue();
    void everyColour_data();
    void everyColour();
};

// The first pixel where the two paths differ, empty when they agree.
static QString path_difference(const QImage& source, int value)
{
    MorlifyFilter filter(nullptr);
    const QImage fastest = applied(filter, source, value);
    filter.setCode(MorlifyFilter::Code::Portable);
    const QImage portable = applied(filter, source, value);
    return testutil::imageDifference(fastest, portable);
}

// Noise with translucent pixels and flat runs, in rows whose width is not a
// multiple of eight, so that the vector code's run shortcut and the scalar
// tail of each row are crossed too.
void TestMorlifyVector::randomColoursAtEveryValue()
{
    QImage source = noiseImage(203, 500, 4711, true);
    for (int y = 0; y < source.height(); y += 3) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        std::fill(line + 10, line + 10 + y % 60, line[9]);
    }
    for (int value = 1; value <= 100; ++value) {
        const QString difference = path_difference(source, value);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QString("value %1: %2").arg(value).arg(difference)));
    }
}

void TestMorlifyVector::everyColour_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("1") << 1;
    QTest::newRow("25") << 25;
    QTest::newRow("99") << 99;
    QTest::newRow("100") << 100;
}

// All 2^24 opaque colours, one image row per red level.
void TestMorlifyVector::everyColour()
{
    QFETCH(int, value);
    QImage source(65536, 256, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < 256; ++r) {
        auto* line = reinterpret_cast<quint32*>(source.scanLine(r));
        for (int gb = 0; gb < 65536; ++gb)
            line[gb] = 0xff000000u | quint32(r) << 16 | quint32(gb);
    }
    const QString difference = path_difference(source, value);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(TestMorlifyVector)
#include "tst_filters_boostvector.moc"
