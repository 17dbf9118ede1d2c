#include "canvas.h"
#include "effectreference.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "registryfilter.h"
#include "samplegrid.h"
#include "testutil.h"

#include <QBitmap>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace filtertest;
namespace ref = effectreference;

// The effects against straightforward references written from their
// definitions (within two levels for the blur-based ones, exactly for the
// others), on random pictures with alpha; inside a selection as the menu runs
// them; the preview's samples against the run; the same bytes on any number
// of threads; and the noise by its statistics.

namespace {

// The unsharp mask of `source` from the exact Gaussian; `borderline` marks
// the channels whose |v - blur| lies within a level of the threshold, where
// a blur rounded to 8 bits may fall on the other side.
QImage unsharp_reference(const QImage& source, int amount, double radius, int threshold, QImage* borderline)
{
    const ref::Planes in(source);
    const ref::Planes blurred = ref::gaussian(in, radius / 3);
    ref::Planes out(in.width, in.height);
    *borderline = QImage(source.size(), QImage::Format_Grayscale8);
    borderline->fill(0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const double v = in.clamped(x, y, c);
                const double d = v - blurred.clamped(x, y, c);
                if (std::abs(std::abs(d) - threshold) < 1)
                    borderline->scanLine(y)[x] = 1;
                out.at(x, y, c) = std::abs(d) >= threshold ? std::clamp(v + amount / 100.0 * d, 0.0, 255.0) : v;
            }
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = std::min(out.at(x, y, c), std::floor(out.at(x, y, 3) + 0.5));
        }
    return out.image();
}

// The largest difference outside the marked pixels.
int largest_unmarked_difference(const QImage& actual, const QImage& expected, const QImage& marked)
{
    int largest = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            if (marked.constScanLine(y)[x])
                continue;
            const QRgb a = pixelAt(actual, x, y), e = pixelAt(expected, x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
        }
    return largest;
}

// Runs of one colour, edges and translucency: random blocks over noise.
QImage blocky_image(int width, int height, quint32 seed)
{
    QImage image = noiseImage(width, height, seed, true);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i)
        painter.fillRect(QRect(int(random.bounded(width)), int(random.bounded(height)), int(random.bounded(1, 30)),
                               int(random.bounded(1, 30))),
                         QColor::fromRgb(random.generate() | 0x20000000u));
    return image;
}

// Noise added to a flat opaque grey, per channel: mean and standard
// deviation of the change.
struct Spread
{
    double mean[3];
    double deviation[3];
    // The share of changes of at most 1, 2 and 3 times `sigma` levels.
    double within[3][3];
    // The correlation of the red change with the green one.
    double redWithGreen;
};

Spread spread_of(const QImage& noisy, int level, int sigma)
{
    Spread s = {};
    const double count = double(noisy.width()) * noisy.height();
    double squares[3] = {};
    double products = 0;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            const QRgb p = pixelAt(noisy, x, y);
            const int change[3] = {qRed(p) - level, qGreen(p) - level, qBlue(p) - level};
            for (int c = 0; c < 3; ++c) {
                s.mean[c] += change[c];
                squares[c] += double(change[c]) * change[c];
                for (int k = 0; k < 3; ++k)
                    s.within[c][k] += std::abs(change[c]) <= (k + 1) * sigma;
            }
            products += double(change[0]) * change[1];
        }
    for (int c = 0; c < 3; ++c) {
        s.mean[c] /= count;
        s.deviation[c] = std::sqrt(squares[c] / count - s.mean[c] * s.mean[c]);
        for (double& share : s.within[c])
            share /= count;
    }
    s.redWithGreen = (products / count - s.mean[0] * s.mean[1]) / (s.deviation[0] * s.deviation[1]);
    return s;
}

} // namespace

class TestEffects : public QObject
{
    Q_OBJECT

private slots:
    void gaussianBlurMatchesTheGaussian_data();
    void gaussianBlurMatchesTheGaussian();
    void unsharpMaskMatchesItsFormula_data();
    void unsharpMaskMatchesItsFormula();
    void exactEffectsMatchTheirDefinitions_data();
    void exactEffectsMatchTheirDefinitions();
    void underSelectionTheResultReplacesTheSelectedPixels_data();
    void underSelectionTheResultReplacesTheSelectedPixels();
    void previewIsTheRunAtTheSamples_data();
    void previewIsTheRunAtTheSamples();
    void sameOnEveryThreadCount_data();
    void sameOnEveryThreadCount();
    void noiseHasItsDeviationAndNoShift_data();
    void noiseHasItsDeviationAndNoShift();
    void noiseFollowsItsSeed();
};

void TestEffects::gaussianBlurMatchesTheGaussian_data()
{
    QTest::addColumn<double>("radius");
    QTest::addColumn<QSize>("size");
    for (double radius : {0.5, 1.0, 1.5, 3.0, 7.5, 30.0})
        QTest::addRow("radius %g", radius) << radius << QSize(97, 61);
    // Wider than the picture: the repeated border is most of what it sees.
    QTest::newRow("radius 100 on a small picture") << 100.0 << QSize(71, 45);
    QTest::newRow("radius 250 on a strip") << 250.0 << QSize(400, 3);
    QTest::newRow("one pixel") << 10.0 << QSize(1, 1);
}

void TestEffects::gaussianBlurMatchesTheGaussian()
{
    QFETCH(double, radius);
    QFETCH(QSize, size);
    const std::unique_ptr<Filter> filter = registryFilter("gaussian-blur");
    for (const QImage& source : {noiseImage(size.width(), size.height(), 3, true),
                                 blocky_image(size.width(), size.height(), 9)}) {
        const QImage result = applied(*filter, source, {radius});
        const QImage expected = ref::gaussian(ref::Planes(source), radius / 3).image();
        const Difference difference = largestDifference(result, expected);
        QVERIFY2(difference.levels <= 2, qPrintable(difference.text()));
    }
}

void TestEffects::unsharpMaskMatchesItsFormula_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("defaults") << 100 << 3.0 << 0 << 2;
    QTest::newRow("small radius, threshold") << 80 << 1.0 << 6 << 2;
    QTest::newRow("wide radius, threshold") << 60 << 20.0 << 12 << 2;
    // The blur's rounding to 8 bits (half a level) is amplified by the
    // amount: 2.5 times here.
    QTest::newRow("strong") << 250 << 2.0 << 0 << 3;
}

void TestEffects::unsharpMaskMatchesItsFormula()
{
    QFETCH(int, amount);
    QFETCH(double, radius);
    QFETCH(int, threshold);
    QFETCH(int, tolerance);
    const std::unique_ptr<Filter> filter = registryFilter("unsharp-mask");
    const QImage source = blocky_image(89, 67, 5);
    const QImage result = applied(*filter, source, {amount, radius, threshold});
    QImage borderline;
    const QImage expected = unsharp_reference(source, amount, radius, threshold, &borderline);
    QVERIFY(result != source);
    const int largest = largest_unmarked_difference(result, expected, borderline);
    QVERIFY2(largest <= tolerance, qPrintable(QString("%1 levels").arg(largest)));
}

void TestEffects::exactEffectsMatchTheirDefinitions_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("size");
    for (int radius : {1, 2, 5})
        QTest::addRow("median %d", radius) << "median" << radius << QSize(53, 41);
    QTest::newRow("median 50 wider than the picture") << "median" << 50 << QSize(30, 21);
    // Worked in tiles of bands of rows and stripes of columns: several of each.
    QTest::newRow("median 3 across tiles") << "median" << 3 << QSize(600, 90);
    QTest::newRow("median 12 across tiles") << "median" << 12 << QSize(530, 110);
    QTest::newRow("edge detect") << "edge-detect" << 0 << QSize(61, 47);
    QTest::newRow("edge detect, one row") << "edge-detect" << 0 << QSize(40, 1);
    for (int cell : {2, 7, 16})
        QTest::addRow("pixelate %d", cell) << "pixelate" << cell << QSize(61, 47);
    QTest::newRow("pixelate cell past the picture") << "pixelate" << 256 << QSize(61, 47);
}

void TestEffects::exactEffectsMatchTheirDefinitions()
{
    QFETCH(QString, filter);
    QFETCH(int, value);
    QFETCH(QSize, size);
    const std::unique_ptr<Filter> effect = registryFilter(filter);
    const QImage source = blocky_image(size.width(), size.height(), 17);
    const QImage result = applied(*effect, source, {value});
    const QImage expected = filter == "median" ? ref::median(source, value)
        : filter == "pixelate"                ? ref::pixelate(source, value)
                                              : ref::sobel(source);
    COMPARE_IMAGES(result, expected);
}

void TestEffects::underSelectionTheResultReplacesTheSelectedPixels_data()
{
    QTest::addColumn<QString>("filter");
    for (const char* name : {"gaussian-blur", "unsharp-mask", "median", "add-noise", "edge-detect", "pixelate"})
        QTest::newRow(name) << QString(name);
}

// The menu's run with the defaults: inside the selection the pixels are
// the effect's on the whole picture (it reads outside the selection too),
// alpha and all; outside they stay.
void TestEffects::underSelectionTheResultReplacesTheSelectedPixels()
{
    QFETCH(QString, filter);
    const std::unique_ptr<Filter> effect = registryFilter(filter);
    const QImage source = blocky_image(120, 90, 23);
    // The noise of the seed the filter holds, which the run takes (as the
    // preview before it shows).
    QImage whole;
    if (filter == "add-noise")
        QVERIFY(effect->applySampled(source, SampleGrid::whole(source.rect()), whole, effect->defaultSettings()));
    else
        whole = applied(*effect, source, effect->defaultSettings());
    Canvas canvas(source);
    canvas.init();
    paintSelection(&canvas.mask(), source.size());
    canvas.updateMaskStuff();
    const QImage mask = canvas.mask().toImage();
    FilterRunner(nullptr, nullptr).repeat(effect.get(), &canvas);
    const QImage result = canvas.image();
    int selected = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const bool inside = mask.pixelIndex(x, y) == 1;
            selected += inside;
            QCOMPARE(pixelAt(result, x, y), pixelAt(inside ? whole : source, x, y));
        }
    QVERIFY(selected > 1000);
    QVERIFY(whole != source);
}

void TestEffects::previewIsTheRunAtTheSamples_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<double>("zoom");
    for (const char* name : {"gaussian-blur", "unsharp-mask", "median", "add-noise", "edge-detect", "pixelate"})
        for (double zoom : {1.0, 0.37})
            QTest::addRow("%s at zoom %g", name, zoom) << QString(name) << zoom;
}

// A part of the picture away from its edges, at zoom 1 and zoomed out.
void TestEffects::previewIsTheRunAtTheSamples()
{
    QFETCH(QString, filter);
    QFETCH(double, zoom);
    const std::unique_ptr<Filter> effect = registryFilter(filter);
    FilterSettings settings = effect->defaultSettings();
    if (filter == "add-noise")
        settings.set(2, 5);
    const QImage source = blocky_image(260, 200, 29);
    const SampleGrid grid = SampleGrid::forView(QRect(37, 41, 150, 120), zoom);
    QImage preview;
    QVERIFY(effect->applySampled(source, grid, preview, settings));
    const QImage expected = grid.gather(applied(*effect, source, settings));
    COMPARE_IMAGES(preview, expected);
}

void TestEffects::sameOnEveryThreadCount_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<FilterSettings>("settings");
    QTest::newRow("gaussian blur 2.5") << "gaussian-blur" << FilterSettings {2.5};
    QTest::newRow("gaussian blur 60") << "gaussian-blur" << FilterSettings {60.0};
    QTest::newRow("unsharp mask") << "unsharp-mask" << FilterSettings {150, 4.0, 3};
    QTest::newRow("median 3") << "median" << FilterSettings {3};
    QTest::newRow("median 20") << "median" << FilterSettings {20};
    QTest::newRow("add noise") << "add-noise" << FilterSettings {20, false, 12};
    QTest::newRow("edge detect") << "edge-detect" << FilterSettings {};
    QTest::newRow("pixelate 9") << "pixelate" << FilterSettings {9};
}

void TestEffects::sameOnEveryThreadCount()
{
    QFETCH(QString, filter);
    QFETCH(FilterSettings, settings);
    const std::unique_ptr<Filter> effect = registryFilter(filter);
    for (const QSize& size : {QSize(301, 640), QSize(1001, 97), QSize(7, 5)}) {
        const QImage source = noiseImage(size.width(), size.height(), 31, true);
        QImage expected;
        {
            const ThreadCap one(1);
            expected = applied(*effect, source, settings);
        }
        for (int threads : {2, 5, 16}) {
            const ThreadCap cap(threads);
            COMPARE_IMAGES(applied(*effect, source, settings), expected);
        }
    }
}

void TestEffects::noiseHasItsDeviationAndNoShift_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("colour");
    QTest::newRow("colour 10") << 10 << true;
    QTest::newRow("grey 10") << 10 << false;
    QTest::newRow("colour 25") << 25 << true;
    QTest::newRow("grey 4") << 4 << false;
}

// On a mid grey that no clamp reaches: the mean moves less than half a
// level, the standard deviation is the amount within 5 %, and the shares
// within one, two and three deviations are a rounded normal's (a change of
// at most k levels is one of |amount Z| < k + 1/2); grey noise is the same
// in every channel, colour noise is not, nor do its channels go together.
void TestEffects::noiseHasItsDeviationAndNoShift()
{
    QFETCH(int, amount);
    QFETCH(bool, colour);
    const std::unique_ptr<Filter> effect = registryFilter("add-noise");
    const QImage source = filled(400, 300, qRgb(128, 128, 128));
    const QImage noisy = applied(*effect, source, {amount, colour, 2024});
    const Spread spread = spread_of(noisy, 128, amount);
    for (int c = 0; c < 3; ++c) {
        QVERIFY2(std::abs(spread.mean[c]) < 0.5, qPrintable(QString::number(spread.mean[c])));
        QVERIFY2(std::abs(spread.deviation[c] - amount) < 0.05 * amount,
                 qPrintable(QString::number(spread.deviation[c])));
        for (int k = 0; k < 3; ++k) {
            const double normal = std::erf(((k + 1) * amount + 0.5) / amount / std::sqrt(2.0));
            QVERIFY2(std::abs(spread.within[c][k] - normal) < 0.01,
                     qPrintable(QStringLiteral("within %1: %2, normal %3").arg(k + 1).arg(spread.within[c][k]).arg(normal)));
        }
    }
    if (colour)
        QVERIFY2(std::abs(spread.redWithGreen) < 0.02, qPrintable(QString::number(spread.redWithGreen)));
    int unequal = 0;
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) {
            const QRgb p = pixelAt(noisy, x, y);
            unequal += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
            QCOMPARE(qAlpha(p), 255);
        }
    if (colour)
        QVERIFY(unequal > noisy.width() * noisy.height() / 2);
    else
        QCOMPARE(unequal, 0);
}

// One seed gives one noise, another seed another; without a seed each run
// adds new noise.
void TestEffects::noiseFollowsItsSeed()
{
    const std::unique_ptr<Filter> effect = registryFilter("add-noise");
    const QImage source = noiseImage(64, 48, 2, true);
    const QImage first = applied(*effect, source, {10, true, 1});
    COMPARE_IMAGES(applied(*effect, source, {10, true, 1}), first);
    QVERIFY(applied(*effect, source, {10, true, 2}) != first);
    const FilterSettings unseeded = effect->defaultSettings();
    QVERIFY(!unseeded.value(2).isValid());
    const QImage once = applied(*effect, source, unseeded);
    QVERIFY(applied(*effect, source, unseeded) != once);
    // Transparent pixels stay so.
    const QImage clear = applied(*effect, filled(8, 8, 0), {50, true, 3});
    COMPARE_IMAGES(clear, filled(8, 8, 0));
}

QTEST_MAIN(TestEffects)

#include "tst_filters_effects.moc"
