/*
 * Checks a filter that moves pixels according to the slopes of a tiled relief map. Small maps are
 * written to a temporary PNG, loaded by a BumpFilter, and their slope table is compared with
 * values worked out by hand. The movement itself is read from a coordinate image, whose pixels
 * encode their own position, so each result pixel tells where it was taken from. Three random maps
 * are built once in initTestCase() and shared by the tests, which only read them.
 */
#include "bumpfilter.h"
#include "filtertestutil.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace filtertest;

namespace {

// Greys as an opaque picture, one row per inner list.
QImage greyPicture(const std::vector<std::vector<int>>& rows)
{
    // The first row sets the width, so there must be at least one row and the others must be as
    // long as it.
    QImage picture(int(rows[0].size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return picture;
}

// A filter whose relief map is `picture`, saved to a file in `dir`.
std::unique_ptr<BumpFilter> filterWithMap(const QImage& picture, const QTemporaryDir& dir)
{
    // Each call overwrites the same file. Filters made earlier are unaffected, as they work from
    // the slope table they have already loaded.
    const QString fileName = dir.filePath("map.png");
    if (!picture.save(fileName))
        return nullptr;
    // The character pointer is valid only until the end of this statement, so it serves the
    // constructor alone.
    return std::make_unique<BumpFilter>(nullptr, fileName.toUtf8().constData());
}

// Source position of every result pixel, from a run on a coordinate image.
QImage displaced(const BumpFilter& filter, int width, int height, int value)
{
    QImage result;
    // The positions depend on size, value and map but not on colours, so they hold for any other
    // picture of the same size run with the same value.
    filter.apply(coordinateImage(width, height), result, {value}, everyStep);
    return result;
}

} // namespace

class TestBumpFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bundledMapIsLoaded();
    void slopesAreCyclicDifferencesOfLuminance();
    void luminanceUsesPremultipliedBytes();
    void failedLoadKeepsTheTable();
    void followsTheDisplacementRule_data();
    void followsTheDisplacementRule();
    void slopeMinus35Example_data();
    void slopeMinus35Example();
    void bundledMapSlopeMinus35();
    void clampsAtTheBorders();
    void tilingIsAnchoredAtTheOrigin();
    void valueZeroIsIdentity();
    void uniformImageIsUnchanged();
    void alphaMovesWithColour();
    void withoutMapImageIsCopied();

private:
    // The filter of a map named in a test's data.
    const BumpFilter& filterNamed(const QString& name) const;

    QTemporaryDir dir;
    // 64 x 64 like the bundled map, and the one filterNamed() returns for every name it does not
    // list.
    std::unique_ptr<BumpFilter> noiseMap;
    // Noise maps of other sizes.
    std::unique_ptr<BumpFilter> oddMap;
    std::unique_ptr<BumpFilter> tinyMap;
};

void TestBumpFilter::initTestCase()
{
    // Without a usable directory no map could be saved, and all later tests rely on the three
    // filters made here.
    QVERIFY(dir.isValid());
    // A 64 x 64 map of random greys: slopes of every size and sign.
    QImage picture = noiseImage(64, 64, 11, false).convertToFormat(QImage::Format_Grayscale8);
    // filterWithMap() returns null if the picture cannot be saved, so the pointer is checked
    // before it is used.
    noiseMap = filterWithMap(picture, dir);
    QVERIFY(noiseMap);
    QCOMPARE(noiseMap->mapWidth(), 64);
    oddMap = filterWithMap(noiseImage(24, 5, 12, false).convertToFormat(QImage::Format_Grayscale8), dir);
    QVERIFY(oddMap);
    QCOMPARE(oddMap->mapWidth(), 24);
    tinyMap = filterWithMap(noiseImage(3, 2, 13, false).convertToFormat(QImage::Format_Grayscale8), dir);
    QVERIFY(tinyMap);
    QCOMPARE(tinyMap->mapWidth(), 3);
}

const BumpFilter& TestBumpFilter::filterNamed(const QString& name) const
{
    if (name == "24x5")
        return *oddMap;
    if (name == "3x2")
        return *tinyMap;
    return *noiseMap;
}

void TestBumpFilter::bundledMapIsLoaded()
{
    // Without a file name the filter loads the map that comes with the program.
    BumpFilter filter(nullptr);
    QCOMPARE(filter.mapWidth(), 64);
    QCOMPARE(filter.mapHeight(), 64);
    QCOMPARE(filter.slopes().size(), size_t(64 * 64));
    // Steep only along the blurred outline.
    float steepest = 0;
    // Each entry holds the horizontal and the vertical slope. Their signs only give the direction,
    // so absolute values are compared.
    for (const auto& [h, v] : filter.slopes())
        steepest = std::max({steepest, std::abs(h), std::abs(v)});
    QVERIFY2(steepest >= 30 && steepest <= 40, qPrintable(QString::number(steepest)));
}

void TestBumpFilter::slopesAreCyclicDifferencesOfLuminance()
{
    // A slope is the right neighbour minus the left one, and the one below minus the one above.
    // The table is stored row by row, so (x, y) is found at y * 4 + x.
    auto filter = filterWithMap(greyPicture({{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}}), dir);
    QVERIFY(filter);
    QCOMPARE(filter->mapWidth(), 4);
    QCOMPARE(filter->mapHeight(), 3);
    using Slope = std::pair<float, float>;
    const auto& slopes = filter->slopes();
    // Column 0 has column 3 on its left and row 0 has row 2 above it, which gives (-20, -40).
    QCOMPARE(slopes[0], Slope(20 - 40, 50 - 90));        // (0, 0): both neighbours wrap
    QCOMPARE(slopes[1 * 4 + 1], Slope(70 - 50, 100 - 20)); // (1, 1): inside
    QCOMPARE(slopes[2 * 4 + 3], Slope(90 - 110, 40 - 80)); // (3, 2): right and below wrap
}

// (11 R + 16 G + 5 B) / 32 rounded down, on the premultiplied bytes.
void TestBumpFilter::luminanceUsesPremultipliedBytes()
{
    // With a single row, the neighbours above and below are the row itself, so all vertical slopes
    // are 0 and only luminance along the row counts.
    QImage picture(4, 1, QImage::Format_ARGB32);
    // 11 * 255 / 32 = 87.66, rounded down.
    picture.setPixel(0, 0, qRgb(255, 0, 0));         // 87
    picture.setPixel(1, 0, qRgb(0, 0, 0));           // 0
    // 200 * 128 / 255 is about 100.4, stored as 100. The weights add up to 32, so a grey keeps its
    // value as luminance; without premultiplying it would be 200.
    picture.setPixel(2, 0, qRgba(200, 200, 200, 128)); // premultiplied 100
    picture.setPixel(3, 0, qRgb(0, 255, 0));         // 127
    auto filter = filterWithMap(picture, dir);
    QVERIFY(filter);
    using Slope = std::pair<float, float>;
    // The left neighbour wraps to the green pixel, 127, and the right one is black.
    QCOMPARE(filter->slopes()[0], Slope(0 - 127, 0));
    QCOMPARE(filter->slopes()[1], Slope(100 - 87, 0));
    QCOMPARE(filter->slopes()[2], Slope(127 - 0, 0));
    QCOMPARE(filter->slopes()[3], Slope(87 - 100, 0));
}

void TestBumpFilter::failedLoadKeepsTheTable()
{
    auto filter = filterWithMap(greyPicture({{1, 2, 3}}), dir);
    QVERIFY(filter);
    // A copy, not a reference; a reference would follow any change of the table and the comparison
    // would prove nothing.
    const auto before = filter->slopes();
    QVERIFY(!filter->loadBump(qPrintable(dir.filePath("missing.png"))));
    QCOMPARE(filter->slopes(), before);
    QCOMPARE(filter->mapWidth(), 3);
}

void TestBumpFilter::followsTheDisplacementRule_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("size");
    // Unused pixels at the end of every source row.
    QTest::addColumn<int>("padding");
    // Covers both signs, the ends of the range used here, and values such as 37 and -13 whose
    // products with a slope mostly have a fraction, so rounding matters.
    for (int value : {50, -50, 100, -100, 1, 37, -13})
        QTest::addRow("%d", value) << "64x64" << value << QSize(150, 97) << 0;
    // Larger than a processor cache: the result is written past the caches.
    for (int value : {50, -100})
        QTest::addRow("%d, 4096x2100", value) << "64x64" << value << QSize(4096, 2100) << 0;
    // Maps of other widths than 64; a tile of three columns is shorter than
    // the unrolled copy of a tile.
    QTest::newRow("map 24 wide") << "24x5" << 70 << QSize(333, 77) << 0;
    // With two rows, the same row lies above and below each row, so this map has no vertical
    // slopes.
    QTest::newRow("map 3 wide") << "3x2" << -60 << QSize(203, 50) << 0;
    QTest::newRow("padded source rows") << "64x64" << 50 << QSize(161, 90) << 3;
    // Slopes of this map can reach 255 in size, which at value 100 means up to 637 pixels, so much
    // of the result comes from the clamped border.
    QTest::newRow("narrower than the displacements") << "64x64" << -100 << QSize(40, 300) << 0;
    QTest::newRow("shorter than the displacements") << "64x64" << 100 << QSize(300, 20) << 0;
}

// Every pixel against sx = floor(x + gx * k), sy = floor(y + gy * k), clamped.
void TestBumpFilter::followsTheDisplacementRule()
{
    QFETCH(QString, map);
    QFETCH(int, value);
    QFETCH(QSize, size);
    QFETCH(int, padding);
    const BumpFilter& filter = filterNamed(map);
    const int width = size.width();
    const int height = size.height();
    const QImage padded = coordinateImage(width + padding, height);
    // A view into the buffer of `padded`, which must therefore stay alive. Its rows are `width`
    // pixels long but start a padded row apart, so a filter that took the rows as adjacent would
    // read wrong positions.
    const QImage source(padded.constBits(), width, height, padded.bytesPerLine(), padded.format());
    QImage result;
    QVERIFY(filter.apply(source, result, {value}, everyStep));
    // Value 50 gives 1.25 and value 100 gives 2.5 pixels for each unit of slope.
    const double k = value * 0.025;
    const int mapWidth = filter.mapWidth();
    const int mapHeight = filter.mapHeight();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The remainders repeat the map from the top left corner of the image.
            const auto [gx, gy] = filter.slopes()[size_t(y % mapHeight) * mapWidth + size_t(x % mapWidth)];
            // floor() is needed because a plain cast rounds towards zero. The clamp comes last, so
            // a position outside the image reads the nearest border pixel.
            const int sx = std::clamp(int(std::floor(x + gx * k)), 0, width - 1);
            const int sy = std::clamp(int(std::floor(y + gy * k)), 0, height - 1);
            if (positionOf(pixelAt(result, x, y)) != QPoint(sx, sy))
                QFAIL(qPrintable(QString("(%1, %2) taken from (%3, %4), expected (%5, %6)")
                                     .arg(x).arg(y)
                                     .arg(positionOf(pixelAt(result, x, y)).x())
                                     .arg(positionOf(pixelAt(result, x, y)).y()).arg(sx).arg(sy)));
        }
}

void TestBumpFilter::slopeMinus35Example_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shift");
    // -35 * 1.25 = -43.75, so x = 100 gives 56.25 and reads column 56. With -50 it gives 143.75
    // and reads column 143. Rounding down both times is why the shifts are -44 and 43.
    QTest::newRow("50") << 50 << -44;
    QTest::newRow("-50") << -50 << 43;
}

// Map column 1 has the horizontal slope 50 - 65 = -35 and no vertical slope.
void TestBumpFilter::slopeMinus35Example()
{
    QFETCH(int, value);
    QFETCH(int, shift);
    // For column 1 the right neighbour is 65 and the left one 100, hence -35. The result is read
    // at x = 100, which falls on this column because 100 % 3 is 1.
    auto filter = filterWithMap(greyPicture({{100, 50, 65}}), dir);
    QVERIFY(filter);
    QCOMPARE(filter->slopes()[1].first, -35.0f);
    const QImage result = displaced(*filter, 200, 10, value);
    QCOMPARE(positionOf(pixelAt(result, 100, 5)), QPoint(100 + shift, 5));
}

// The left rim of the cap in the bundled map, where it grows darker to the
// right: slope -35, so value 50 reads 44 columns to the left, -50 43 to the right.
void TestBumpFilter::bundledMapSlopeMinus35()
{
    BumpFilter filter(nullptr);
    const auto& slopes = filter.slopes();
    // Finds the first such entry in row order; its index is then split into column and row by the
    // map's width of 64.
    const auto rim = std::find_if(slopes.begin(), slopes.end(), [](const auto& s) { return s.first == -35.0f; });
    QVERIFY(rim != slopes.end());
    const int mapX = int(rim - slopes.begin()) % 64;
    const int mapY = int(rim - slopes.begin()) / 64;
    QVERIFY(mapX < 32);
    // 128 is twice the map's size, so the pixel still falls on (mapX, mapY), but far enough from
    // the borders that nothing is clamped.
    const int x = 128 + mapX;
    const int y = 128 + mapY;
    // y is a whole number, so rounding the shift down by itself gives the same row as rounding the
    // sum.
    const int dy = int(std::floor(rim->second * 1.25));
    QCOMPARE(positionOf(pixelAt(displaced(filter, 256, 256, 50), x, y)), QPoint(x - 44, y + dy));
    const int dyBack = int(std::floor(rim->second * -1.25));
    QCOMPARE(positionOf(pixelAt(displaced(filter, 256, 256, -50), x, y)), QPoint(x + 43, y + dyBack));
}

void TestBumpFilter::clampsAtTheBorders()
{
    auto filter = filterWithMap(greyPicture({{100, 50, 65}}), dir);
    QVERIFY(filter);
    const QImage left = displaced(*filter, 200, 4, 50);
    // All four columns tested here fall on map column 1, with slope -35. Column 1 would read -43
    // and column 43 would read -1, since 43 - 43.75 is rounded down, so both end at 0.
    QCOMPARE(positionOf(pixelAt(left, 1, 2)), QPoint(0, 2));
    QCOMPARE(positionOf(pixelAt(left, 43, 2)), QPoint(0, 2));
    const QImage right = displaced(*filter, 200, 4, -50);
    // 196 + 43.75 lies beyond the last column, 199, and is clamped. 154 + 43.75 gives 197, still
    // inside and left as it is.
    QCOMPARE(positionOf(pixelAt(right, 196, 3)), QPoint(199, 3));
    QCOMPARE(positionOf(pixelAt(right, 154, 3)), QPoint(197, 3));
}

void TestBumpFilter::tilingIsAnchoredAtTheOrigin()
{
    // Value 10 moves a pixel by at most 64, since 255 * 0.25 = 63.75. The blocks compared lie
    // between 100 and 291 in an image 400 wide, so no clamping can disturb the equal shifts.
    const QImage result = displaced(*noiseMap, 400, 400, 10);
    int moved = 0;
    for (int y = 100; y < 164; ++y)
        for (int x = 100; x < 164; ++x) {
            const QPoint shift = positionOf(pixelAt(result, x, y)) - QPoint(x, y);
            QCOMPARE(positionOf(pixelAt(result, x + 64, y + 64)) - QPoint(x + 64, y + 64), shift);
            QCOMPARE(positionOf(pixelAt(result, x + 128, y)) - QPoint(x + 128, y), shift);
            moved += shift != QPoint();
        }
    // More than half of the 4096 pixels must have moved, as shifts that are all zero would agree
    // too.
    QVERIFY(moved > 64 * 64 / 2);
}

void TestBumpFilter::valueZeroIsIdentity()
{
    const QImage source = noiseImage(130, 70, 3, true);
    QImage result;
    QVERIFY(noiseMap->apply(source, result, {0}, everyStep));
    COMPARE_IMAGES(result, source);
}

void TestBumpFilter::uniformImageIsUnchanged()
{
    // Wherever a pixel is taken from, it has the same colour, so even large displacements must
    // leave no trace, at the borders included.
    const QImage source = filled(90, 80, qRgba(40, 20, 10, 100));
    QImage result;
    QVERIFY(noiseMap->apply(source, result, {100}, everyStep));
    COMPARE_IMAGES(result, source);
}

// All 32 bits of the source pixel are copied.
void TestBumpFilter::alphaMovesWithColour()
{
    const int width = 120;
    const int height = 90;
    // Same size, value and map as the run below, so `from` names the source pixel of each result
    // pixel.
    const QImage from = displaced(*noiseMap, width, height, -80);
    const QImage source = noiseImage(width, height, 8, true);
    QImage result;
    QVERIFY(noiseMap->apply(source, result, {-80}, everyStep));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QPoint p = positionOf(pixelAt(from, x, y));
            QCOMPARE(pixelAt(result, x, y), pixelAt(source, p.x(), p.y()));
        }
}

void TestBumpFilter::withoutMapImageIsCopied()
{
    BumpFilter filter(nullptr, qPrintable(dir.filePath("missing.png")));
    // An empty table has no size to tile by, so the filter has to copy the image instead. It still
    // returns true, which makes this a finished run and not a failed one.
    QVERIFY(filter.slopes().empty());
    QCOMPARE(filter.mapWidth(), 0);
    const QImage source = noiseImage(33, 21, 4, true);
    QImage result;
    QVERIFY(filter.apply(source, result, {100}, everyStep));
    COMPARE_IMAGES(result, source);
}

QTEST_MAIN(TestBumpFilter)
#include "tst_filters_relief.moc"
