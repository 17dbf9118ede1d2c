/*
 * Tests the pixel work of MorlonimateFilter, which repeats a silhouette over the image in tiles
 * and squeezes each tile row into the silhouette's width in that row, with opaque black outside.
 * The table it works from holds one entry per tile pixel, a source column within the tile and an
 * inside flag; the tests check both the table and its effect. Coordinate images, whose pixels name
 * their own position, show where a result pixel was taken from.
 */
#include "filtertestutil.h"
#include "morlonimatefilter.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace filtertest;

namespace {

QImage tiled(const MorlonimateFilter& filter, const QImage& source)
{
    return applied(filter, source);
}

constexpr QRgb black = 0xff000000u;

} // namespace

class TestMorlonimateFilter : public QObject
{
    Q_OBJECT

private slots:
    void rowZeroMapping_data();
    void rowZeroMapping();
    void fullWidthRowsAreUnchanged();
    void followsTheTable();
    void partialLastTileColumnTakesTheRightmostColumn();
    void partialLastTileRowUsesTheUpperRows();
    void outsideIsOpaqueBlackInsideKeepsAlpha();
    void tableFromPicture();
    void failedLoadKeepsTheTable();
    void withoutSilhouetteImageIsCopied();

private:
    // Uses the silhouette it loads by itself and is shared by tests that only run it; tests of
    // loading make their own filter.
    MorlonimateFilter filter{nullptr};
};

void TestMorlonimateFilter::rowZeroMapping_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("source"); // -1: black
    QTest::newRow("50 outside") << 50 << -1;
    QTest::newRow("51 first") << 51 << 0;
    // Columns 51 to 71 are inside, so the tile's 128 columns are spread over 21: inside column i,
    // counted from 0, reads i * 127 / 20, rounded. Column 52 gives 6.35 and reads 6, column 61
    // gives 63.5 and reads 64.
    QTest::newRow("52") << 52 << 6;
    QTest::newRow("61") << 61 << 64;
    QTest::newRow("71 last") << 71 << 127;
    QTest::newRow("72 outside") << 72 << -1;
    QTest::newRow("0 outside") << 0 << -1;
    QTest::newRow("127 outside") << 127 << -1;
}

void TestMorlonimateFilter::rowZeroMapping()
{
    QFETCH(int, column);
    QFETCH(int, source);
    const QImage result = tiled(filter, coordinateImage(128, 128));
    if (source < 0)
        QCOMPARE(pixelAt(result, column, 0), black);
    else
        QCOMPARE(positionOf(pixelAt(result, column, 0)), QPoint(source, 0));
}

void TestMorlonimateFilter::fullWidthRowsAreUnchanged()
{
    const QImage source = noiseImage(256, 128, 2, true);
    const QImage result = tiled(filter, source);
    // In these rows the silhouette is as wide as the tile, so each column reads itself.
    for (int y = 53; y <= 61; ++y)
        for (int x = 0; x < 256; ++x)
            QCOMPARE(pixelAt(result, x, y), pixelAt(source, x, y));
}

// Every pixel of an image with a partial last tile column and row.
void TestMorlonimateFilter::followsTheTable()
{
    const int width = 300;
    const int height = 150;
    const QImage result = tiled(filter, coordinateImage(width, height));
    const auto& table = filter.table();
    QCOMPARE(table.size(), size_t(128));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The offset counts from the left edge of the tile, x - x % 128, and the sum is
            // limited to the last image column. The third tile of the 300-wide image starts at 256
            // and has 44 columns, so offsets above 43 read column 299.
            const auto [offset, inside] = table[size_t(y % 128)][size_t(x % 128)];
            const QRgb pixel = pixelAt(result, x, y);
            if (!inside)
                QCOMPARE(pixel, black);
            else
                QCOMPARE(positionOf(pixel), QPoint(std::min(x - x % 128 + offset, width - 1), y));
        }
}

// Row 0 of the third tile of a 200-wide image: tile columns 63 to 71 would
// read beyond column 199.
void TestMorlonimateFilter::partialLastTileColumnTakesTheRightmostColumn()
{
    const QImage result = tiled(filter, coordinateImage(200, 10));
    QCOMPARE(positionOf(pixelAt(result, 128 + 61, 0)), QPoint(128 + 64, 0));
    QCOMPARE(positionOf(pixelAt(result, 128 + 62, 0)), QPoint(128 + 70, 0));
    // Tile column 63 would read offset 12 * 127 / 20 = 76, image column 204, which is limited to
    // 199.
    for (int tx = 63; tx <= 71; ++tx)
        QCOMPARE(positionOf(pixelAt(result, 128 + tx, 0)), QPoint(199, 0));
}

void TestMorlonimateFilter::partialLastTileRowUsesTheUpperRows()
{
    // Row 128 starts a second tile, so it uses silhouette row 0 but still reads from image row
    // 128.
    const QImage result = tiled(filter, coordinateImage(128, 140));
    QCOMPARE(pixelAt(result, 50, 128), black);
    QCOMPARE(positionOf(pixelAt(result, 52, 128)), QPoint(6, 128));
    QCOMPARE(positionOf(pixelAt(result, 71, 128)), QPoint(127, 128));
}

void TestMorlonimateFilter::outsideIsOpaqueBlackInsideKeepsAlpha()
{
    const QImage transparent = tiled(filter, filled(128, 128, 0));
    QCOMPARE(pixelAt(transparent, 0, 0), black);
    QCOMPARE(pixelAt(transparent, 60, 0), QRgb(0));
    QCOMPARE(pixelAt(transparent, 64, 127), QRgb(0));
    const QRgb half = qRgba(60, 30, 10, 128);
    const QImage translucent = tiled(filter, filled(128, 128, half));
    QCOMPARE(pixelAt(translucent, 127, 0), black);
    QCOMPARE(pixelAt(translucent, 60, 0), half);
}

// Row 0: one silhouette pixel (the middle of the tile); row 1: none; row 2:
// pixels at 2 and 6 with white between, stretched as one run.
void TestMorlonimateFilter::tableFromPicture()
{
    QImage picture(8, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(5, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 2, qRgb(0, 0, 0));
    picture.setPixel(6, 2, qRgb(0, 255, 255)); // red byte 0 counts as inside
    QTemporaryDir dir;
    QVERIFY(picture.save(dir.filePath("shape.png")));
    MorlonimateFilter custom(nullptr, dir.filePath("shape.png"));
    using Row = std::vector<std::pair<int, bool>>;
    const auto& table = custom.table();
    QCOMPARE(table.size(), size_t(3));
    // Outside entries hold their own column. The single inside pixel has no width to spread over,
    // so it reads the middle of the tile, 4.
    QCOMPARE(table[0], Row({{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {4, true}, {6, false},
                            {7, false}}));
    QCOMPARE(table[1], Row({{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false},
                            {7, false}}));
    // Five columns span eight: i * 7 / 4 gives 0, 1.75, 3.5, 5.25 and 7, rounded to 0, 2, 4, 5 and
    // 7.
    QCOMPARE(table[2], Row({{0, false}, {1, false}, {0, true}, {2, true}, {4, true}, {5, true}, {7, true},
                            {7, false}}));
}

void TestMorlonimateFilter::failedLoadKeepsTheTable()
{
    MorlonimateFilter custom(nullptr);
    const auto before = custom.table();
    QVERIFY(!custom.loadTable(QStringLiteral("/nonexistent/shape.png")));
    QCOMPARE(custom.table(), before);
}

void TestMorlonimateFilter::withoutSilhouetteImageIsCopied()
{
    MorlonimateFilter custom(nullptr, QStringLiteral("/nonexistent/shape.png"));
    QVERIFY(custom.table().empty());
    const QImage source = noiseImage(40, 30, 6, true);
    COMPARE_IMAGES(tiled(custom, source), source);
}

QTEST_MAIN(TestMorlonimateFilter)
#include "tst_filters_tile.moc"
