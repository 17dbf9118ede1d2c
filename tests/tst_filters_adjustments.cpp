/*
 * Checks each picture adjustment by running the registered filter on generated pictures and
 * comparing the result with a reference computed separately in floating point. One static table of
 * cases drives all four tests: the data functions pass indexes into it, and each test looks up its
 * case, creates the filter by name and computes the expected picture from the same source. Three
 * tests apply the filter directly with the case's settings, while the selection test goes through
 * a canvas and the filter runner. Comparisons with a reference tolerate one level; those between
 * thread counts, and of alpha and unselected pixels, are exact.
 */
#include "canvas.h"
#include "colourreference.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "registryfilter.h"
#include "testutil.h"

#include <QBitmap>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

using namespace filtertest;
namespace ref = colourreference;

// The adjustments against floating-point references written from their
// formulas, within one level, on random pictures with alpha; run as the
// menu runs them, inside a selection (alpha kept, pixels outside untouched);
// and the same bytes on any number of threads.

namespace {

// Random premultiplied pixels whose un-premultiplied channels lie in
// low..high (so that a stretch has room), alpha 1..255 but every fourth
// pixel opaque.
QImage narrowImage(int width, int height, quint32 seed, int low, int high)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Opaque pixels lie on diagonals, so they start at a different x in neighbouring rows.
            // The upper bound of bounded() is exclusive, hence 256 here and high + 1 below.
            const int alpha = (x + y) % 4 == 0 ? 255 : int(random.bounded(1, 256));
            const auto channel = [&] { return int(random.bounded(low, high + 1)); };
            // The range low..high holds before premultiplying. At a small alpha rounding can leave
            // it: 130 at alpha 1 is stored as 1, which un-premultiplies to 255.
            line[x] = qPremultiply(qRgba(channel(), channel(), channel(), alpha));
        }
    }
    return image;
}

// Opaque random pixels but for a translucent one every 37 pixels along a
// row, so that both long opaque runs and the odd translucent pixel among
// them occur, at every offset from the row's start.
QImage mostlyOpaqueImage(int width, int height, quint32 seed)
{
    QImage image = noiseImage(width, height, seed, false);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The first translucent pixel moves one to the right with each row and wraps after 37
        // rows: row 40 has them at x = 3, 40, 77 and so on. The new alpha may also be 0, which
        // makes the pixel fully transparent.
        for (int x = y % 37; x < width; x += 37)
            line[x] = qPremultiply(qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), int(random.bounded(256))));
    }
    return image;
}

// Auto Level's stretch from its own definition: per channel the sorted
// 8-bit un-premultiplied values of the pixels that are not transparent,
// s[k] to 0 and s[n - 1 - k] to 255, k = floor(n / 200).
QImage autoLevelled(const QImage& source)
{
    // The source needs at least one pixel that is not transparent, or there is nothing to index
    // below, and each channel needs high above low, or the stretch divides by zero.
    std::vector<int> values[3];
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = pixelAt(source, x, y);
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            const int channels[3] = {qRed(p), qGreen(p), qBlue(p)};
            // Undoes the premultiplication, rounding halves up: 50 at alpha 100 is 127.5 and
            // counts as 128.
            for (int c = 0; c < 3; ++c)
                values[c].push_back(int(std::floor(channels[c] * 255.0 / a + 0.5)));
        }
    double low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        std::sort(values[c].begin(), values[c].end());
        // Integer division gives the floor. With fewer than 200 values k is 0 and the plain
        // minimum and maximum are used; with 1000 values k is 5, so the five lowest and the five
        // highest are passed over.
        const size_t k = values[c].size() / 200;
        low[c] = values[c][k];
        high[c] = values[c][values[c].size() - 1 - k];
    }
    // With low 70 and high 190, 130 becomes 60 * 255 / 120 = 127.5. Values beyond low or high land
    // outside 0..255 here.
    const auto stretch = [&](int c, double v) { return (v - low[c]) * 255.0 / (high[c] - low[c]); };
    return ref::changed(source, [&](const ref::Colour& c) {
        return ref::Colour {stretch(0, c.r), stretch(1, c.g), stretch(2, c.b), c.a};
    });
}

// One adjustment with fixed settings and the function that computes its expected picture. `row`
// names the test row and `filter` is the name looked up in the registry. Empty `settings` stand
// for the filter's own defaults, so `reference` must then match those defaults.
struct Case
{
    const char* row;
    const char* filter;
    FilterSettings settings;
    std::function<QImage(const QImage&)> reference;
};

// Built once on first use and never changed, so an index from a data function still means the same
// case in the test, and references to entries stay valid.
const std::vector<Case>& cases()
{
    using C = ref::Colour;
    // The numbers of a case stand twice, in the settings given to the filter and in the
    // reference's call, and must be changed together.
    static const std::vector<Case> all = {
        {"auto level", "auto-level", {}, autoLevelled},
        {"black and white", "black-and-white", {},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { const double y = ref::luma(c); return C {y, y, y, c.a}; }); }},
        {"sepia", "sepia", {},
         [](const QImage& s) {
             // Only red can exceed the range: a luma of 255 gives 272.85, cut to 255. The other
             // two factors are below 1.
             return ref::changed(s, [](const C& c) {
                 const double y = ref::luma(c);
                 return C {std::min(255.0, y * 1.07), y * 0.74, y * 0.43, c.a};
             });
         }},
        {"threshold 128", "threshold", {128},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { const double v = ref::luma(c) >= 128 ? 255 : 0; return C {v, v, v, c.a}; }); }},
        {"threshold 40", "threshold", {40},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { const double v = ref::luma(c) >= 40 ? 255 : 0; return C {v, v, v, c.a}; }); }},
        {"brightness 30 contrast 0", "brightness-contrast", {30, 0},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::brightnessContrast(v, 30, 0); }); }},
        {"brightness -45 contrast -60", "brightness-contrast", {-45, -60},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::brightnessContrast(v, -45, -60); }); }},
        {"brightness 10 contrast 70", "brightness-contrast", {10, 70},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::brightnessContrast(v, 10, 70); }); }},
        {"contrast 100 is a threshold", "brightness-contrast", {-20, 100},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::brightnessContrast(v, -20, 100); }); }},
        {"hue 120", "hue-saturation", {120, 0, 0},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { return ref::hueSaturation(c, 120, 0, 0); }); }},
        {"hue -75 saturation 60 lightness -30", "hue-saturation", {-75, 60, -30},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { return ref::hueSaturation(c, -75, 60, -30); }); }},
        {"saturation -100 lightness 45", "hue-saturation", {180, -100, 45},
         [](const QImage& s) { return ref::changed(s, [](const C& c) { return ref::hueSaturation(c, 180, -100, 45); }); }},
        {"levels input range", "levels", {30, 200, 1.0, 0, 255},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::levels(v, 30, 200, 1.0, 0, 255); }); }},
        {"levels gamma 2.2 output range", "levels", {0, 255, 2.2, 20, 230},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::levels(v, 0, 255, 2.2, 20, 230); }); }},
        {"levels gamma 0.35 inverted output", "levels", {12, 240, 0.35, 250, 5},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::levels(v, 12, 240, 0.35, 250, 5); }); }},
        {"posterize 2", "posterize", {2},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::posterize(v, 2); }); }},
        {"posterize 8", "posterize", {8},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::posterize(v, 8); }); }},
        {"posterize 64", "posterize", {64},
         [](const QImage& s) { return ref::perChannel(s, [](double v) { return ref::posterize(v, 64); }); }},
    };
    return all;
}

// A canvas of `source` with an ellipse and a rectangle selected, after the
// runner repeated `filter` with its defaults.
QImage run_under_selection(Filter* filter, const QImage& source, QImage* mask)
{
    Canvas canvas(source);
    canvas.init();
    // The selection is painted straight into the canvas's mask, so updateMaskStuff() has to
    // follow. The copy for the caller is taken before the filter runs and so shows the selection
    // it started with.
    paintSelection(&canvas.mask(), source.size());
    canvas.updateMaskStuff();
    *mask = canvas.mask().toImage();
    FilterRunner(nullptr, nullptr).repeat(filter, &canvas);
    return canvas.image();
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for each
// row added there.
class TestAdjustments : public QObject
{
    Q_OBJECT

private slots:
    void matchesReference_data();
    void matchesReference();
    void underSelectionAlphaIsKept_data();
    void underSelectionAlphaIsKept();
    void sameOnEveryThreadCount_data();
    void sameOnEveryThreadCount();
    void largePictureMatchesReference_data();
    void largePictureMatchesReference();
};

void TestAdjustments::matchesReference_data()
{
    // Rows carry an index, as a Case holding a std::function would have to be made known to Qt's
    // meta-type system to be a column.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].row) << int(i);
}

void TestAdjustments::matchesReference()
{
    QFETCH(int, index);
    const Case& test = cases()[size_t(index)];
    const std::unique_ptr<Filter> filter = registryFilter(test.filter);
    QVERIFY(filter);
    FilterSettings settings = test.settings.count() ? test.settings : filter->defaultSettings();
    // Three kinds of input: noise with alpha, a limited range that leaves auto level something to
    // stretch, and long opaque runs broken by single pixels. The widths are odd, so no row is a
    // whole number of pixel pairs.
    for (const QImage& source :
         {noiseImage(157, 83, 21, true), narrowImage(131, 77, 4, 70, 190), mostlyOpaqueImage(157, 83, 9)}) {
        const QImage result = applied(*filter, source, settings);
        QVERIFY(!result.isNull());
        const Difference difference = largestDifference(result, test.reference(source));
        QVERIFY2(difference.levels <= 1, qPrintable(difference.text()));
    }
}

void TestAdjustments::underSelectionAlphaIsKept_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < cases().size(); ++i) {
        const std::unique_ptr<Filter> filter = registryFilter(cases()[i].filter);
        // The runner repeats a filter with its defaults, so only cases whose reference describes
        // those defaults can be compared. Others are left out.
        if (cases()[i].settings == filter->defaultSettings() || cases()[i].settings.count() == 0)
            QTest::newRow(cases()[i].row) << int(i);
    }
}

// Selected pixels become the reference's (their alpha kept, not the result
// blended over them), the others stay as they were.
void TestAdjustments::underSelectionAlphaIsKept()
{
    QFETCH(int, index);
    const Case& test = cases()[size_t(index)];
    const std::unique_ptr<Filter> filter = registryFilter(test.filter);
    const QImage source = narrowImage(120, 90, 8, 40, 210);
    QImage mask;
    const QImage result = run_under_selection(filter.get(), source, &mask);
    const QImage reference = test.reference(source);
    // Starts from the source and takes over the reference only where the mask's index is 1, which
    // makes unselected pixels part of the comparison too.
    QImage expected = source;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (mask.pixelIndex(x, y) == 1)
                expected.setPixel(x, y, pixelAt(reference, x, y));
    // Makes sure the filter did something at all.
    QVERIFY(result != source);
    const Difference difference = largestDifference(result, expected);
    QVERIFY2(difference.levels <= 1, qPrintable(difference.text()));
    // The comparison above lets one level pass, which is too loose here: alpha everywhere and
    // whole pixels outside the selection must be identical.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            QCOMPARE(qAlpha(pixelAt(result, x, y)), qAlpha(pixelAt(source, x, y)));
            if (mask.pixelIndex(x, y) == 0)
                QCOMPARE(pixelAt(result, x, y), pixelAt(source, x, y));
        }
}

void TestAdjustments::sameOnEveryThreadCount_data()
{
    matchesReference_data();
}

void TestAdjustments::sameOnEveryThreadCount()
{
    QFETCH(int, index);
    const Case& test = cases()[size_t(index)];
    const std::unique_ptr<Filter> filter = registryFilter(test.filter);
    const FilterSettings settings = test.settings.count() ? test.settings : filter->defaultSettings();
    const QImage source = noiseImage(301, 640, 31, true);
    QImage expected;
    {
        // The block ends the cap of one thread before the loop sets its own. The single-threaded
        // result is the yardstick here, not the reference, so even a difference of one level
        // fails.
        const ThreadCap one(1);
        expected = applied(*filter, source, settings);
    }
    for (int threads : {2, 5, 16}) {
        const ThreadCap cap(threads);
        COMPARE_IMAGES(applied(*filter, source, settings), expected);
    }
}

void TestAdjustments::largePictureMatchesReference_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < cases().size(); ++i) {
        const QByteArray row = cases()[i].row;
        // Cases are picked by row name, so renaming one of these rows in the table silently drops
        // it from this test.
        if (row == "black and white" || row == "levels gamma 2.2 output range" || row == "hue 120")
            QTest::newRow(row) << int(i);
    }
}

// A picture too large to stay in a cache (more than 32 MB) is written in
// pieces past it: rows whose start is not aligned to 16 bytes, and whose
// width is no multiple of the piece, come out whole.
void TestAdjustments::largePictureMatchesReference()
{
    QFETCH(int, index);
    const Case& test = cases()[size_t(index)];
    const std::unique_ptr<Filter> filter = registryFilter(test.filter);
    // A row takes 4099 * 4 = 16396 bytes, 12 more than a multiple of 16, so row starts go through
    // the offsets 0, 12, 8 and 4. In all that is 33611800 bytes, just above the 33554432 checked
    // below; a smaller picture would fail there.
    const QImage source = mostlyOpaqueImage(4099, 2050, 17);
    QVERIFY(source.sizeInBytes() > 32 * 1024 * 1024);
    const QImage result = applied(*filter, source, test.settings.count() ? test.settings : filter->defaultSettings());
    QVERIFY(!result.isNull());
    const Difference difference = largestDifference(result, test.reference(source));
    QVERIFY2(difference.levels <= 1, qPrintable(difference.text()));
}

// Supplies main() and the application object that must exist before a QBitmap is used. The moc
// output is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestAdjustments)

#include "tst_filters_adjustments.moc"
