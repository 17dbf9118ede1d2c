#include "filtertestutil.h"
#include "morlifyfilter.h"
#include "testutil.h"

#include <QtTest>

using namespace filtertest;

Q_DECLARE_METATYPE(MorlifyFilter::Code)

// The colour boost has vector code (sixteen pixels at a time where the
// processor has AVX-512, eight where it has AVX2) and the portable scalar
// code; every vector code must give the scalar bytes for every colour.
class TestMorlifyVector : public QObject
{
    Q_OBJECT

private slots:
    void randomColoursAtEveryValue_data();
    void randomColoursAtEveryValue();
    void everyColour_data();
    void everyColour();
    void everyColourAcrossTheValues_data();
    void everyColourAcrossTheValues();
};

// The first pixel where `code` and the portable code differ, empty when they agree.
static QString code_difference(const QImage& source, int value, MorlifyFilter::Code code)
{
    MorlifyFilter filter(nullptr);
    filter.setCode(code);
    const QImage vector = applied(filter, source, {value});
    filter.setCode(MorlifyFilter::Code::Portable);
    const QImage portable = applied(filter, source, {value});
    return testutil::imageDifference(vector, portable);
}

static void add_code_column()
{
    QTest::addColumn<MorlifyFilter::Code>("code");
}

void TestMorlifyVector::randomColoursAtEveryValue_data()
{
    add_code_column();
    QTest::addColumn<int>("width");
    QTest::newRow("fastest, 203 wide") << MorlifyFilter::Code::Fastest << 203;
    QTest::newRow("fastest, 13 wide") << MorlifyFilter::Code::Fastest << 13;
    QTest::newRow("avx2, 203 wide") << MorlifyFilter::Code::Avx2 << 203;
}

// Noise with translucent pixels, flat runs and greys, in rows whose width is
// not a multiple of the vector width (or shorter than one vector), so that
// the vector code's run shortcut and the end of each row are crossed too.
void TestMorlifyVector::randomColoursAtEveryValue()
{
    QFETCH(MorlifyFilter::Code, code);
    QFETCH(int, width);
    QImage source = noiseImage(width, 500, 4711, true);
    for (int y = 0; y < source.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
        if (y % 3 == 0)
            std::fill(line + width / 20, line + std::min(width, width / 20 + 1 + y % 60), line[0]);
        else if (y % 7 == 1)
            for (int x = 0; x < width; x += 2)
                line[x] = qRgba(qAlpha(line[x]), qAlpha(line[x]), qAlpha(line[x]), qAlpha(line[x]));
    }
    for (int value = 1; value <= 100; ++value) {
        const QString difference = code_difference(source, value, code);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QString("value %1: %2").arg(value).arg(difference)));
    }
}

void TestMorlifyVector::everyColour_data()
{
    add_code_column();
    QTest::addColumn<int>("value");
    for (const auto& [name, code] : {std::pair("fastest", MorlifyFilter::Code::Fastest),
                                     std::pair("avx2", MorlifyFilter::Code::Avx2)})
        for (int value : {1, 25, 99, 100})
            QTest::addRow("%s, %d", name, value) << code << value;
}

// All 2^24 opaque colours, one image row per red level.
void TestMorlifyVector::everyColour()
{
    QFETCH(MorlifyFilter::Code, code);
    QFETCH(int, value);
    QImage source(65536, 256, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < 256; ++r) {
        auto* line = reinterpret_cast<quint32*>(source.scanLine(r));
        for (int gb = 0; gb < 65536; ++gb)
            line[gb] = 0xff000000u | quint32(r) << 16 | quint32(gb);
    }
    const QString difference = code_difference(source, value, code);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestMorlifyVector::everyColourAcrossTheValues_data()
{
    add_code_column();
    QTest::newRow("fastest") << MorlifyFilter::Code::Fastest;
    QTest::newRow("avx2") << MorlifyFilter::Code::Avx2;
}

// Every opaque colour at four of the values 1 to 100: value v takes the
// colours whose number is v modulo 25.
void TestMorlifyVector::everyColourAcrossTheValues()
{
    QFETCH(MorlifyFilter::Code, code);
    constexpr quint32 colours = 1u << 24;
    constexpr int width = 4096;
    for (int value = 1; value <= 100; ++value) {
        const quint32 first = quint32(value % 25);
        const int count = int((colours - first + 24) / 25);
        QImage source(width, (count + width - 1) / width, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < source.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(source.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xff000000u | (first + 25u * quint32(std::min(y * width + x, count - 1)));
        }
        const QString difference = code_difference(source, value, code);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QString("value %1: %2").arg(value).arg(difference)));
    }
}

QTEST_MAIN(TestMorlifyVector)
#include "tst_filters_boostvector.moc"
