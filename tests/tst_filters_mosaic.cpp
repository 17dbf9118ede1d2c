/*
 * Checks the mosaic filter by computing its results a second, simpler way: its random numbers
 * against std::rand(), its stamp rows against create_brush(), its 64-bit pixel masks against plain
 * spans, and a whole picture against stamps painted one by one with QPainter. Runs of the filter
 * draw from one shared sequence, the static MorlelateFilter::generator(). A test that depends on
 * that sequence seeds it with the same number before the run and before its own replay, and both
 * must take the numbers in the same order, x and then y for each stamp. QtTest runs a test once
 * for each row its _data function adds.
 */
#include "createbrush.h"
#include "feedbackrandom.h"
#include "filtertestutil.h"
#include "maskbits.h"
#include "morlelatefilter.h"
#include "mosaicstamps.h"
#include "sealedpixels.h"
#include "testutil.h"

#include <QBitmap>
#include <QPainter>
#include <QtTest>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

using namespace filtertest;

namespace {

// Returns the filled output image and drops apply()'s bool; the tests of reporting and cancelling
// call apply() themselves to check it.
QImage mosaic(const MorlelateFilter& filter, const QImage& source, int size)
{
    QImage result;
    filter.apply(source, result, {size}, everyStep);
    return result;
}

} // namespace

class TestMorlelateFilter : public QObject
{
    Q_OBJECT

private slots:
    void generatorGivesTheLibraryRandSequence_data();
    void generatorGivesTheLibraryRandSequence();
    void stampCount_data();
    void stampCount();
    void twoRandomNumbersPerStamp_data();
    void twoRandomNumbersPerStamp();
    void stampsEqualTheBrush_data();
    void stampsEqualTheBrush();
    void drawsTheColumnsAsked_data();
    void drawsTheColumnsAsked();
    void replaysTheStampSequence_data();
    void replaysTheStampSequence();
    void stampsShareColoursByKey_data();
    void stampsShareColoursByKey();
    void reportsEveryHundredthStamp();
    void cancelStopsAfterTheReportedStamp();
    void sealedMasksMatchSpans_data();
    void sealedMasksMatchSpans();

private:
    // One object serves all the test functions. The random sequence is reached through the static
    // generator(), so a fresh filter object would not restart it; only seeding does.
    MorlelateFilter filter{nullptr};
};

void TestMorlelateFilter::generatorGivesTheLibraryRandSequence_data()
{
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<uint>("seed");
    // Here the seed column goes to srand() alone: a FeedbackRandom that was never seeded has to
    // match rand() seeded with 1.
    QTest::newRow("never seeded") << false << 1u;
    QTest::newRow("0, taken as 1") << true << 0u;
    QTest::newRow("1") << true << 1u;
    QTest::newRow("77") << true << 77u;
    QTest::newRow("the congruential modulus") << true << 2147483647u;
    QTest::newRow("2^31, negative as a word") << true << 2147483648u;
    QTest::newRow("largest") << true << 4294967295u;
}

// A million numbers, each equal to what the C library's rand() gives after
// srand() of the same seed (a program that never seeds it has the seed 1).
void TestMorlelateFilter::generatorGivesTheLibraryRandSequence()
{
    QFETCH(bool, seeded);
    QFETCH(uint, seed);
    FeedbackRandom random;
    if (seeded)
        random.seed(seed);
    // Seeds rand() even when random is left unseeded, because the C library's state is global and
    // would otherwise continue from the previous row.
    std::srand(seed);
    for (int i = 0; i < 1000000; ++i) {
        const int expected = std::rand();
        const int next = random.next();
        // The plain comparison lets a failure name the position in the sequence, and the message
        // is built only on a mismatch.
        if (next != expected)
            QFAIL(qPrintable(QStringLiteral("number %1 is %2, not %3").arg(i).arg(next).arg(expected)));
    }
}

void TestMorlelateFilter::stampCount_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("count");
    // The counts equal width * height * 4 / (size * size), rounded down: 800 * 600 * 4 / 256 is
    // 7500, while 1 * 1 * 4 / 16 gives 0, a picture too small for any stamp.
    QTest::newRow("800x600 at 16") << QSize(800, 600) << 16 << qint64(7500);
    QTest::newRow("800x600 at 100") << QSize(800, 600) << 100 << qint64(192);
    QTest::newRow("1x1 at 4") << QSize(1, 1) << 4 << qint64(0);
    QTest::newRow("800x600 at 4") << QSize(800, 600) << 4 << qint64(120000);
    // width * height * 4 does not fit in 32 bits.
    QTest::newRow("30000x20000 at 4") << QSize(30000, 20000) << 4 << qint64(150000000);
}

void TestMorlelateFilter::stampCount()
{
    QFETCH(QSize, area);
    QFETCH(int, size);
    QFETCH(qint64, count);
    QCOMPARE(MorlelateFilter::stampCount(area, size), count);
}

void TestMorlelateFilter::twoRandomNumbersPerStamp_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("size");
    QTest::newRow("800x600 at 16") << QSize(800, 600) << 16;
    QTest::newRow("20x16 at 4") << QSize(20, 16) << 4;
    QTest::newRow("1x1 at 4") << QSize(1, 1) << 4;
}

// After a run the generator has advanced by exactly two numbers per stamp.
void TestMorlelateFilter::twoRandomNumbersPerStamp()
{
    QFETCH(QSize, area);
    QFETCH(int, size);
    const QImage source = noiseImage(area.width(), area.height(), 1, false);
    MorlelateFilter::generator().seed(77);
    const QImage result = mosaic(filter, source, size);
    // One further number serves as a probe of the generator's position. For 20x16 at 4 there are
    // 80 stamps, which take 160 numbers, so this must be the 161st after the seed.
    const int next = MorlelateFilter::generator().next();
    MorlelateFilter::generator().seed(77);
    for (qint64 i = 0; i < 2 * MorlelateFilter::stampCount(area, size); ++i)
        MorlelateFilter::generator().next();
    QCOMPARE(next, MorlelateFilter::generator().next());
    // Without stamps the result is a fully transparent image of the source's size, not a copy of
    // the source.
    if (MorlelateFilter::stampCount(area, size) == 0)
        COMPARE_IMAGES(result, filled(area.width(), area.height(), 0));
}

void TestMorlelateFilter::stampsEqualTheBrush_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("smallest") << 4;
    QTest::newRow("odd") << 5;
    QTest::newRow("default") << 16;
    QTest::newRow("odd, scaled down") << 33;
    // A stamp is twice the size across, so 64 gives the silhouette's own 128 pixels; smaller sizes
    // shrink it and larger ones enlarge it.
    QTest::newRow("unscaled") << 64;
    QTest::newRow("scaled up") << 65;
    QTest::newRow("largest") << 100;
}

// Every stamp, drawn row by row onto a transparent image, is the brush of
// its colour: the extreme colours, every grey, and random ones (whose
// alpha is ignored).
void TestMorlelateFilter::stampsEqualTheBrush()
{
    QFETCH(int, size);
    const QBitmap bitmap(QStringLiteral(":/data/morl_bitmap_small.png"));
    // Both sides of the comparison start from the same bitmap: the stamps through MaskBits, the
    // reference through create_brush().
    const MaskBits shape(bitmap);
    std::vector<QRgb> colours = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(1, 254, 128)};
    for (int v = 0; v < 256; v += 3)
        colours.push_back(qRgb(v, v, v));
    // Seeding with the size gives each row its own colours and repeats them on every run.
    std::mt19937 random(size);
    for (int i = 0; i < 40; ++i)
        colours.push_back(random());
    MosaicStamps stamps(shape, size);
    stamps.add(colours);
    // Black and white occur twice, among the extremes and among the 86 greys, and add() must keep
    // a stamp for each entry: 4 + 86 + 40 = 130. Merging equal colours would shift the indices
    // used below.
    QCOMPARE(stamps.count(), int(colours.size()));
    QCOMPARE(stamps.side(), 2 * size);
    for (int i = 0; i < stamps.count(); ++i) {
        const QRgb colour = colours[size_t(i)];
        QImage drawn(stamps.side(), stamps.side(), QImage::Format_ARGB32_Premultiplied);
        // Drawing over transparent pixels leaves the stamp's own premultiplied pixels, so the
        // image can be compared with the brush directly.
        drawn.fill(0);
        for (int y = 0; y < stamps.side(); ++y)
            stamps.drawRow(i, y, reinterpret_cast<quint32*>(drawn.scanLine(y)), 0, stamps.side());
        const QImage brush = create_brush(bitmap, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size);
        COMPARE_IMAGES(drawn, brush);
        // pixel() is read only within the row's [begin, end); the columns outside it are covered
        // by the image comparison above.
        for (int y = 0; y < stamps.side(); ++y)
            for (int x = stamps.row(y).begin; x < stamps.row(y).end; ++x)
                QCOMPARE(stamps.pixel(i, x, y), pixelAt(brush, x, y));
    }
}

void TestMorlelateFilter::drawsTheColumnsAsked_data()
{
    QTest::addColumn<int>("size");
    // The bounds are columns of the stamp, with 0 at its left edge. At size 16 the stamp spans 0
    // to 32, so -8 to 40 reaches 8 pixels beyond each side.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("whole rows, with room for the rims' padding") << 16 << -8 << 40;
    QTest::newRow("whole rows, exactly") << 16 << 0 << 32;
    QTest::newRow("left part") << 16 << -8 << 13;
    QTest::newRow("right part") << 16 << 20 << 40;
    QTest::newRow("inside the opaque runs") << 16 << 12 << 17;
    QTest::newRow("one column") << 16 << 15 << 16;
    QTest::newRow("no column") << 16 << 10 << 10;
    QTest::newRow("smallest stamps, whole") << 4 << -8 << 16;
    QTest::newRow("smallest stamps, middle") << 4 << 3 << 6;
    QTest::newRow("large stamps, whole") << 33 << -8 << 74;
    QTest::newRow("large stamps, left part") << 33 << -3 << 30;
}

// Drawing the columns [from, to) of each stamp row over a translucent
// background gives the stamp's pixels over it there and leaves every other
// pixel as it was.
void TestMorlelateFilter::drawsTheColumnsAsked()
{
    QFETCH(int, size);
    QFETCH(int, from);
    QFETCH(int, to);
    // Has to be at least as wide as the furthest overhang in the data rows: from goes down to -8
    // and to goes up to side + 8, as 74 does at size 33, where side is 66. The row pointers below
    // are advanced by it, so negative columns still fall inside the scan line.
    const int margin = 8;
    MosaicStamps stamps(MaskBits(QBitmap(QStringLiteral(":/data/morl_bitmap_small.png"))), size);
    stamps.add({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(200, 30, 90)});
    const int side = stamps.side();
    const QImage background = noiseImage(side + 2 * margin, side, 5, true);
    for (int i = 0; i < stamps.count(); ++i) {
        // Both copies share the background's pixels until scanLine() detaches them, so the
        // background stays intact for the next stamp.
        QImage drawn = background;
        QImage expected = background;
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<quint32*>(drawn.scanLine(y)) + margin;
            stamps.drawRow(i, y, line, from, to);
            auto* wanted = reinterpret_cast<quint32*>(expected.scanLine(y)) + margin;
            const MosaicStamps::Row& row = stamps.row(y);
            // Only columns both asked for and covered by the stamp change. For 10 to 10 the loop
            // does not run and the background must come back untouched.
            for (int x = std::max(from, row.begin); x < std::min(to, row.end); ++x)
                wanted[x] = source_over_pixel(stamps.pixel(i, x, y), wanted[x]);
        }
        COMPARE_IMAGES(drawn, expected);
    }
}

void TestMorlelateFilter::replaysTheStampSequence_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("area");
    QTest::newRow("small stamps") << 4 << QSize(36, 28);
    QTest::newRow("default stamps over many bands") << 16 << QSize(173, 151);
    QTest::newRow("stamps larger than the picture") << 40 << QSize(61, 47);
    QTest::newRow("stamps across strips of columns") << 16 << QSize(4200, 24);
    // At size 32 a stamp is 64 pixels across, exactly the width of one 64-bit mask; at 33 it is 66
    // and no longer fits in one.
    QTest::newRow("stamps a word wide across a strip") << 32 << QSize(2100, 70);
    QTest::newRow("stamps just over a word wide") << 33 << QSize(150, 90);
}

// The whole result against the stamps drawn one by one: centre (x from the
// first rand(), y from the second), colour of the nearest image pixel as
// stored, one stamp per 5-bit key in the colour of its first sample.
void TestMorlelateFilter::replaysTheStampSequence()
{
    QFETCH(int, size);
    QFETCH(QSize, area);
    const QImage source = noiseImage(area.width(), area.height(), 9, true);
    MorlelateFilter::generator().seed(2024);
    const QImage result = mosaic(filter, source, size);

    const QBitmap shape(QStringLiteral(":/data/morl_bitmap_small.png"));
    QImage expected(source.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(0);
    QPainter painter(&expected);
    std::map<quint32, QImage> stamps;
    int outside = 0;
    MorlelateFilter::generator().seed(2024);
    for (qint64 i = 0; i < MorlelateFilter::stampCount(source.size(), size); ++i) {
        // Centres run from -size to width + size - 1, which is -4 to 39 for width 36 at size 4, so
        // stamps can hang over every edge. The two draws are separate statements because their
        // order is part of the expected result.
        const int x = MorlelateFilter::generator().next() % (source.width() + 2 * size) - size;
        const int y = MorlelateFilter::generator().next() % (source.height() + 2 * size) - size;
        const QRect image = source.rect();
        outside += !image.contains(x, y);
        // QRect::right() and bottom() are the last column and row, width - 1 and height - 1, so a
        // clamped centre is always a readable pixel.
        const QRgb colour = pixelAt(source, std::clamp(x, 0, image.right()), std::clamp(y, 0, image.bottom()));
        // The mask drops alpha and the low three bits of each channel. A later sample with the
        // same key reuses the stamp found here, even if its own colour differs slightly.
        auto stamp = stamps.find(colour & 0xf8f8f8u);
        if (stamp == stamps.end())
            stamp = stamps.emplace(colour & 0xf8f8f8u,
                                   create_brush(shape, QColor(qRed(colour), qGreen(colour), qBlue(colour)), size))
                        .first;
        // The stamp is 2 * size across, so subtracting size centres it on (x, y). Later stamps
        // cover earlier ones, which makes the drawing order matter.
        painter.drawImage(x - size, y - size, stamp->second);
    }
    painter.end();
    // Guards the test itself: without a centre outside the picture, the clamping to the nearest
    // pixel would go unchecked.
    QVERIFY(outside > 0);
    COMPARE_IMAGES(result, expected);
}

void TestMorlelateFilter::stampsShareColoursByKey_data()
{
    QTest::addColumn<QRgb>("left");
    QTest::addColumn<QRgb>("right");
    QTest::addColumn<int>("colours");
    // 136 and 143 both reduce to 136 under the key's mask, as 56 and 63 do to 56 and 16 and 23 to
    // 16. In the next row 144 keeps a value of its own, so the keys differ.
    QTest::newRow("same key") << qRgb(136, 56, 16) << qRgb(143, 63, 23) << 1;
    QTest::newRow("different keys") << qRgb(136, 56, 16) << qRgb(144, 56, 16) << 2;
}

// At size 64 a stamp is the silhouette unscaled, so every pixel it covers is
// exactly its colour: the colour of the first sample of its key.
void TestMorlelateFilter::stampsShareColoursByKey()
{
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);
    QFETCH(int, colours);
    const int size = 64;
    QImage source(256, 128, QImage::Format_ARGB32_Premultiplied);
    source.fill(left);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is read.
    QPainter(&source).fillRect(128, 0, 128, 128, QColor(right));

    std::map<quint32, QRgb> firstOfKey;
    MorlelateFilter::generator().seed(5);
    for (qint64 i = 0; i < MorlelateFilter::stampCount(source.size(), size); ++i) {
        const int x = MorlelateFilter::generator().next() % (source.width() + 2 * size) - size;
        // The y number is drawn and discarded: the halves differ only in x, but skipping the call
        // would put every later x out of step with the run.
        MorlelateFilter::generator().next();
        const QRgb colour = x < 128 ? left : right;
        // emplace() leaves an existing entry alone, so the first colour sampled for a key stays.
        // Centres left of the picture count as left and those beyond its right edge as right,
        // which matches clamping.
        firstOfKey.emplace(colour & 0xf8f8f8u, colour);
    }
    std::set<QRgb> expected;
    for (const auto& entry : firstOfKey)
        expected.insert(entry.second);
    QCOMPARE(int(expected.size()), colours); // both halves are sampled

    MorlelateFilter::generator().seed(5);
    const QImage result = mosaic(filter, source, size);
    // Collects each distinct colour that is not fully transparent. A blended rim pixel would
    // appear as an additional colour and fail the comparison.
    std::set<QRgb> found;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            if (pixelAt(result, x, y) != 0)
                found.insert(pixelAt(result, x, y));
    QCOMPARE(found, expected);
}

void TestMorlelateFilter::reportsEveryHundredthStamp()
{
    std::vector<int> steps;
    QImage result;
    QVERIFY(filter.apply(noiseImage(800, 600, 3, false), result, {16}, [&steps](int step) {
        steps.push_back(step);
        return true;
    }));
    // 800x600 at 16 makes 7500 stamps, reported at 0, 100 and so on up to 7400, which is 75 calls.
    QCOMPARE(steps.size(), size_t(75));
    for (size_t i = 0; i < steps.size(); ++i)
        QCOMPARE(steps[i], int(i) * 100);
}

// Cancelling at step 100 stops after stamp 100, the 101st, has been drawn.
void TestMorlelateFilter::cancelStopsAfterTheReportedStamp()
{
    MorlelateFilter::generator().seed(12);
    QImage result;
    QVERIFY(!filter.apply(noiseImage(800, 600, 3, false), result, {16}, [](int step) { return step < 100; }));
    const int next = MorlelateFilter::generator().next();
    MorlelateFilter::generator().seed(12);
    // Stamps 0 to 100 take two numbers each, 202 in all, so the number read after the cancelled
    // run has to be the 203rd.
    for (int i = 0; i < 2 * 101; ++i)
        MorlelateFilter::generator().next();
    QCOMPARE(next, MorlelateFilter::generator().next());
}

void TestMorlelateFilter::sealedMasksMatchSpans_data()
{
    QTest::addColumn<int>("width");
    // Bit b of the mask stands for column x + b, and a word holds 64 columns. With x at 50, bits 0
    // to 31 cover columns 50 to 81 and cross the word boundary at 64.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::newRow("inside a word") << 200 << 70 << 3 << 20;
    QTest::newRow("across two words") << 200 << 50 << 0 << 32;
    QTest::newRow("from a word's start") << 200 << 128 << 0 << 17;
    QTest::newRow("a whole word, shifted") << 200 << 65 << 0 << 64;
    QTest::newRow("a whole word, aligned") << 192 << 64 << 0 << 64;
    QTest::newRow("up to the row's end") << 150 << 118 << 0 << 32;
    QTest::newRow("up to the row's end, whole words") << 128 << 96 << 1 << 32;
    QTest::newRow("one pixel") << 10 << 9 << 0 << 1;
    QTest::newRow("empty") << 100 << 40 << 5 << 5;
}

// Testing and setting the pixels of a mask at a column, on rows of already
// set spans, agrees with the same pixels as a span, and leaves every other
// pixel of the band, the next row's included, as it was.
void TestMorlelateFilter::sealedMasksMatchSpans()
{
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, begin);
    QFETCH(int, end);
    const int rows = 3;
    const quint64 mask = SealedPixels::span(begin, end);
    const int x0 = x + begin;
    const int x1 = x + end;
    std::mt19937 random(uint(width * 1000 + x));
    // In a middle row, and in the last one, whose last word is followed by
    // the band's spare word only.
    for (int round = 0; round < 64; ++round) {
        const int y = round < 32 ? 1 : rows - 1;
        // Both bands receive the same content throughout. The first is then tested and set through
        // the mask, the second through column ranges, which serve as the reference.
        SealedPixels masked;
        SealedPixels spans;
        masked.reset(width, rows);
        spans.reset(width, rows);
        for (int i = 0; i < 6; ++i) {
            const int row = int(random() % rows);
            const int a = int(random() % uint(width));
            // The end lies between a + 1 and width, so a span is never empty and never runs past
            // its row.
            const int b = a + 1 + int(random() % uint(width - a));
            masked.set(row, a, b);
            spans.set(row, a, b);
        }
        // The mask's pixels all set, all but the last, all but the first.
        const int from = x0 + (round % 4 == 2);
        const int to = x1 - (round % 4 == 1);
        // The fourth case adds nothing and leaves just the random spans. For columns 73 to 89 the
        // other cases set all of them, 73 to 88, or 74 to 89, so a single gap at either end must
        // be noticed unless a random span fills it. With a one-pixel mask the shortened ranges are
        // empty and are skipped.
        if (round % 4 != 3 && from < to) {
            masked.set(y, from, to);
            spans.set(y, from, to);
        }
        // An empty mask counts as all set. The range call is not made for an empty range, so the
        // expected answer is supplied here.
        QCOMPARE(masked.allSet(y, x, mask), x0 >= x1 || spans.allSet(y, x0, x1));
        // The type of the third argument selects the overload: a quint64 is a mask placed at
        // column x, an int is the end of a range. Declaring mask as int would silently test ranges
        // against ranges.
        masked.set(y, x, mask);
        if (x0 < x1)
            spans.set(y, x0, x1);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < width; ++column)
                QCOMPARE(masked.allSet(row, column, column + 1), spans.allSet(row, column, column + 1));
        QCOMPARE(masked.allSet(y, x, mask), true);
    }
}

QTEST_MAIN(TestMorlelateFilter)
#include "tst_filters_mosaic.moc"
