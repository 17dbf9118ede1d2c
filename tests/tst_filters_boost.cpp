/*
 * Checks a colour boost that turns the hue and raises saturation and value, by running small built
 * images through the filter and reading the pixels back. Fixed examples and a comparison with
 * QColor allow one unit per channel, because rounding may differ. Greys, translucent input and the
 * comparison with the separate reference must match exactly. The data functions supply the
 * strengths, from 1 to 100, and for the reference check also the code path to force.
 */
#include "boostreference.h"
#include "filtertestutil.h"
#include "morlifyfilter.h"
#include "testutil.h"

#include <QColor>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <vector>

Q_DECLARE_METATYPE(MorlifyFilter::Code)

using namespace filtertest;

namespace {

QRgb boosted(QRgb pixel, int value)
{
    return pixelAt(applied(MorlifyFilter(nullptr), filled(1, 1, pixel), {value}), 0, 0);
}

// Largest difference between the colour channels of two pixels.
int channelDistance(QRgb a, QRgb b)
{
    // Alpha is left out, so callers that care about it check it separately.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

// Qt Test runs the private slots in order; one ending in _data is not a test itself but fills the
// table that its namesake reads row by row with QFETCH.
class TestMorlifyFilter : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void greysKeepTheirColour();
    void translucentPixelsBecomeOpaque();
    void agreesWithQColor_data();
    void agreesWithQColor();
    void equalsTheReferenceExactly_data();
    void equalsTheReferenceExactly();
};

void TestMorlifyFilter::examples_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("expected");
    // Strength 25 turns the hue by 22.5 degrees, so pure red gains 22.5 / 60 of full green: 0.375
    // * 255 = 95.6, rounded to 96.
    QTest::newRow("25 red") << 25 << qRgb(255, 0, 0) << qRgb(255, 96, 0);
    QTest::newRow("25 navy") << 25 << qRgb(0, 0, 128) << qRgb(74, 0, 197);
    QTest::newRow("1 red") << 1 << qRgb(255, 0, 0) << qRgb(255, 3, 0);
    QTest::newRow("1 steel blue") << 1 << qRgb(100, 150, 200) << qRgb(65, 144, 226);
    // At 100 saturation and value both become full and the hue turns by 90 degrees; navy at 240
    // degrees lands on 330, which is (255, 0, 128).
    QTest::newRow("100 red") << 100 << qRgb(255, 0, 0) << qRgb(128, 255, 0);
    QTest::newRow("100 navy") << 100 << qRgb(0, 0, 128) << qRgb(255, 0, 128);
}

void TestMorlifyFilter::examples()
{
    QFETCH(int, value);
    QFETCH(QRgb, colour);
    QFETCH(QRgb, expected);
    const QRgb result = boosted(colour, value);
    QCOMPARE(qAlpha(result), 255);
    QVERIFY2(channelDistance(result, expected) <= 1,
             qPrintable(QString("got (%1, %2, %3)").arg(qRed(result)).arg(qGreen(result)).arg(qBlue(result))));
}

// Black, white and every grey keep their bytes exactly, at every strength.
void TestMorlifyFilter::greysKeepTheirColour()
{
    QImage greys(256, 1, QImage::Format_ARGB32_Premultiplied);
    for (int level = 0; level < 256; ++level)
        reinterpret_cast<QRgb*>(greys.scanLine(0))[level] = qRgb(level, level, level);
    const MorlifyFilter filter(nullptr);
    for (int value : {1, 25, 100}) {
        QImage result;
        QVERIFY(filter.apply(greys, result, {value}, everyStep));
        COMPARE_IMAGES(result, greys);
    }
}

// A translucent pixel is boosted as the opaque colour of its stored bytes.
void TestMorlifyFilter::translucentPixelsBecomeOpaque()
{
    // The stored bytes are premultiplied, but they are taken as they are, not divided by alpha
    // first; fully transparent 0 therefore ends as opaque black.
    QCOMPARE(boosted(qRgba(64, 32, 16, 128), 25), boosted(qRgb(64, 32, 16), 25));
    QCOMPARE(boosted(qRgba(60, 60, 60, 128), 25), qRgb(60, 60, 60));
    QCOMPARE(boosted(0, 25), qRgb(0, 0, 0));
}

void TestMorlifyFilter::agreesWithQColor_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("1") << 1;
    QTest::newRow("25") << 25;
    QTest::newRow("64") << 64;
    QTest::newRow("100") << 100;
}

// The tabulated conversion against QColor's own HSV round trip, over a grid
// of colours: each channel within one unit.
void TestMorlifyFilter::agreesWithQColor()
{
    QFETCH(int, value);
    // The step must divide 255 for the grid to reach full channels: 255 / 5 + 1 gives 52 levels,
    // so the image is 2704 by 52, with red as the row and green and blue sharing the column.
    const int step = 5;
    const int levels = 255 / step + 1;
    QImage source(levels * levels, levels, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                reinterpret_cast<QRgb*>(source.scanLine(r))[g * levels + b] = qRgb(r * step, g * step, b * step);
    QImage result;
    QVERIFY(MorlifyFilter(nullptr).apply(source, result, {value}, everyStep));

    // Saturation and value lie in 0..1, so a smaller exponent raises them: 0.495 at strength 1,
    // 0.375 at 25, and 0 at 100, where both become 1. The hue turn is a fraction of the circle, at
    // most a quarter.
    const double e = (1.0 - value / 100.0) / 2.0;
    const double turn = value / 400.0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QColor colour(pixelAt(source, x, y));
            // Greys have no hue and the formula does not hold for them: at 25 it would lift grey
            // 128 to about 197, while the filter must keep it. greysKeepTheirColour covers them.
            if (colour.red() == colour.green() && colour.green() == colour.blue())
                continue;
            float h, s, v;
            colour.getHsvF(&h, &s, &v);
            // The remainder wraps a hue pushed past the full circle, such as 300 degrees plus 90
            // to 30.
            const QColor expected = QColor::fromHsvF(float(std::fmod(h + turn, 1.0)), float(std::pow(s, e)),
                                                     float(std::pow(v, e)));
            const QRgb got = pixelAt(result, x, y);
            if (channelDistance(got, expected.rgb()) > 1 || qAlpha(got) != 255)
                QFAIL(qPrintable(QString("(%1, %2, %3) gave %4, QColor %5")
                                     .arg(colour.red()).arg(colour.green()).arg(colour.blue())
                                     .arg(got, 8, 16).arg(expected.rgb(), 8, 16)));
        }
}

void TestMorlifyFilter::equalsTheReferenceExactly_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<MorlifyFilter::Code>("code");
    for (int value : {1, 2, 13, 25, 50, 64, 99, 100}) {
        QTest::addRow("%d, fastest", value) << value << MorlifyFilter::Code::Fastest;
        QTest::addRow("%d, portable", value) << value << MorlifyFilter::Code::Portable;
    }
}

// Every pair of largest channel and spread, in each of the three orders of
// the channels and with the middle one at three places between, against
// the conversion computed straight from its definition: byte for byte, with
// the tables of a new value built by the vector code and by the scalar code.
void TestMorlifyFilter::equalsTheReferenceExactly()
{
    QFETCH(int, value);
    QFETCH(MorlifyFilter::Code, code);
    std::vector<QRgb> colours;
    // Both loops start at 1, which leaves out greys. Maximum 200 with spread 90 and a middle
    // offset of 30 gives (200, 140, 110) and its two rotations.
    for (int max = 1; max < 256; ++max)
        for (int spread = 1; spread <= max; ++spread)
            for (int between : {0, spread / 3, spread}) {
                const int min = max - spread;
                colours.push_back(qRgb(max, min + between, min));
                colours.push_back(qRgb(min, max, min + between));
                colours.push_back(qRgb(min + between, min, max));
            }
    const int width = 1024;
    // Rounds the row count up: 32640 pairs times 9 colours make 293760 pixels, hence 287 rows, and
    // the fill gives the 128 unused pixels at the end a defined value.
    QImage source(width, int(colours.size() + width - 1) / width, QImage::Format_ARGB32_Premultiplied);
    source.fill(0xff000000u);
    for (size_t i = 0; i < colours.size(); ++i)
        reinterpret_cast<QRgb*>(source.scanLine(int(i / width)))[i % width] = colours[i];
    QImage result;
    MorlifyFilter filter(nullptr);
    // The code path is chosen before apply, so that the run under test uses it.
    filter.setCode(code);
    QVERIFY(filter.apply(source, result, {value}, everyStep));
    for (size_t i = 0; i < colours.size(); ++i) {
        const QRgb got = pixelAt(result, int(i % width), int(i / width));
        const QRgb expected = boostreference::boosted(colours[i], value);
        if (got != expected)
            QFAIL(qPrintable(QString("%1 gave %2, the reference %3")
                                 .arg(colours[i], 8, 16).arg(got, 8, 16).arg(expected, 8, 16)));
    }
}

// The moc output included after this holds the meta-object code for the class, which needs the
// class definition above it.
QTEST_MAIN(TestMorlifyFilter)
#include "tst_filters_boost.moc"
