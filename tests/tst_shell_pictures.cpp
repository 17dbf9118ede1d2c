/*
 * Checks the bundled pictures against fixed numbers, from the raw PNG header down to single
 * pixels. Helpers turn a picture into a known pixel format and reduce one row to its first and
 * last dark column; the tests compare these with tables of expected extents. Listed rows must
 * match exactly, and rows between them must lie between their neighbours, which is why the tables
 * have to be in ascending row order. The other tests look at brightness, alpha and the differences
 * between icons. Pictures are loaded afresh by the tests that use them, so nothing is shared
 * except the constant tables.
 */
#include <QFile>
#include <QImage>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

// The pictures of the resource bundle: their PNG headers as stored, the
// mushroom silhouettes, the marching-ants pattern, the relief map and the icons.

namespace {

// The numbers mean something only when valid is set; a file that fails the first check leaves them
// all 0.
struct PngHeader
{
    bool valid = false;
    int width = 0, height = 0, bitDepth = 0, colourType = 0, interlace = 0;
};

// The IHDR fields of a PNG file, which must be its first chunk.
PngHeader png_header(const QByteArray& png)
{
    PngHeader header;
    // 33 bytes are the 8 of the signature plus a whole IHDR chunk: 4 for the length, 4 for the
    // type, 13 of data and 4 for the checksum. The size is tested first, so the fixed offsets
    // below stay inside the data.
    if (png.size() < 33 || !png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || png.mid(12, 4) != "IHDR")
        return header;
    const auto* bytes = reinterpret_cast<const uchar*>(png.constData());
    // IHDR always has 13 bytes of data. A wrong length leaves valid false, though the fields are
    // still filled in.
    header.valid = qFromBigEndian<quint32>(bytes + 8) == 13;
    // The data begins at byte 16, after signature, length and type. PNG stores numbers with the
    // high byte first, whatever the machine's own order.
    header.width = int(qFromBigEndian<quint32>(bytes + 16));
    header.height = int(qFromBigEndian<quint32>(bytes + 20));
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    // Bytes 26 and 27, the compression and filter methods, are skipped.
    header.interlace = bytes[28];
    return header;
}

QImage grey_picture(const char* path)
{
    // One byte per pixel, so that callers can index a scan line by column; in a 1-bit picture
    // eight pixels would share a byte.
    return QImage(QString(path)).convertToFormat(QImage::Format_Grayscale8);
}

// A row of a silhouette: first and last black column, and the number of
// separate black runs (-1, -1, 0 for a white row).
struct RowRun { int first = -1, last = -1, runs = 0; };

RowRun row_run(const QImage& grey, int y)
{
    RowRun run;
    const uchar* line = grey.constScanLine(y);
    // A run is counted where black follows white or the left edge. White, black, black, white,
    // black gives first 1, last 4 and runs 2.
    bool previous = false;
    for (int x = 0; x < grey.width(); ++x) {
        const bool black = line[x] < 128;
        if (black) {
            if (run.first < 0)
                run.first = x;
            run.last = x;
            if (!previous)
                ++run.runs;
        }
        previous = black;
    }
    return run;
}

// Both columns are inclusive, so 0 to 127 is the full width of the small silhouette.
struct Extent { int row, first, last; };

// Listed rows of the small silhouette: first and last black column.
const std::vector<Extent>& small_extents()
{
    // Built once, on the first call. Being static, the table outlives the function and can be
    // returned by reference.
    static const std::vector<Extent> rows = [] {
        std::vector<Extent> r = {
            {0, 51, 71},   {2, 41, 81},   {4, 36, 87},   {8, 28, 95},   {12, 22, 101},
            {16, 18, 106}, {20, 14, 110}, {24, 11, 114}, {28, 9, 117},  {32, 7, 119},
            {36, 5, 121},  {40, 3, 123},  {44, 2, 124},  {48, 1, 126}};
        // The widest part of the cap: nine rows that all reach both edges.
        for (int row = 53; row <= 61; ++row)
            r.push_back({row, 0, 127});
        r.insert(r.end(), {{63, 0, 126}, {65, 1, 125}, {67, 3, 124}, {69, 5, 121}, {71, 8, 118},
                           {73, 13, 111}, {74, 17, 104}, {75, 25, 90}});
        // The stem begins here. The outline jumps from 25-90 in row 75 to 41-86 in row 76, so both
        // rows are listed to pin the step.
        for (int row = 76; row <= 84; ++row)
            r.push_back({row, 41, 86});
        r.insert(r.end(), {{90, 41, 87},  {96, 40, 88},  {102, 39, 90}, {108, 37, 91},
                           {111, 36, 92}, {116, 36, 92}, {118, 37, 91}, {120, 38, 90},
                           {122, 40, 89}, {124, 44, 86}, {126, 50, 80}, {127, 56, 73}});
        return r;
    }();
    return rows;
}

// Listed rows of the relief map's outline at level 52 (ranges expanded).
const std::vector<Extent>& relief_extents()
{
    static const std::vector<Extent> rows = [] {
        // Joins consecutive rows with the same extent, both rows inclusive: {24, 31, 7, 56}
        // becomes eight entries. From row 24 on no row is left out, so only the odd rows from 9 to
        // 23 remain for reliefUnlistedRows().
        struct Span { int fromRow, toRow, first, last; };
        const Span spans[] = {
            {6, 6, 30, 32},   {7, 7, 23, 38},   {8, 8, 21, 41},   {10, 10, 17, 45}, {12, 12, 14, 48},
            {14, 14, 13, 50}, {16, 16, 11, 51}, {18, 18, 10, 53}, {20, 20, 9, 54},  {22, 22, 8, 55},
            {24, 31, 7, 56},  {32, 33, 8, 55},  {34, 34, 9, 53},  {35, 35, 11, 51}, {36, 36, 15, 44},
            {37, 37, 21, 42}, {38, 39, 22, 41}, {40, 43, 23, 41}, {44, 46, 22, 41}, {47, 48, 22, 42},
            {49, 51, 21, 42}, {52, 53, 22, 42}, {54, 54, 22, 41}, {55, 55, 23, 40}, {56, 56, 25, 39},
            {57, 57, 30, 33}};
        std::vector<Extent> r;
        for (const Span& s : spans)
            for (int row = s.fromRow; row <= s.toRow; ++row)
                r.push_back({row, s.first, s.last});
        return r;
    }();
    return rows;
}

// The listed rows as QtTest data rows named "row N".
void add_extent_rows(const std::vector<Extent>& extents)
{
    // QtTest needs the columns before the first row, and the row values in the same order.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    for (const Extent& e : extents)
        QTest::addRow("row %d", e.row) << e.row << e.first << e.last;
}

// For every row strictly between two listed rows, calls check(row, a, b)
// with the two neighbours.
template <typename Check>
void for_rows_between(const std::vector<Extent>& extents, Check check)
{
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty table. Rows 4
    // and 8 give calls for 5, 6 and 7; directly adjacent rows give none.
    for (size_t i = 0; i + 1 < extents.size(); ++i)
        for (int y = extents[i].row + 1; y < extents[i + 1].row; ++y)
            check(y, extents[i], extents[i + 1]);
}

bool between(int value, int a, int b)
{
    // The bounds may come in either order, since the outline widens in some places and narrows in
    // others. Both ends are allowed.
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Level-52 extent of a relief map row: first and last column darker than 52.
RowRun dark_run(const QImage& relief, int y)
{
    // Only first and last are set; runs stays 0 here, and first stays -1 when nothing is dark
    // enough.
    RowRun run;
    const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
    // The picture is grey, so the red channel alone gives the level. Exactly 52 no longer counts
    // as dark.
    for (int x = 0; x < relief.width(); ++x)
        if (qRed(line[x]) < 52) {
            if (run.first < 0)
                run.first = x;
            run.last = x;
        }
    return run;
}

QImage relief_map()
{
    // The 32-bit format is what the casts to QRgb rely on. It is not premultiplied, so the grey
    // levels are not darkened by the alpha frame that reliefAlphaFrame() checks.
    return QImage(":/data/bump5.png").convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void headers_data();
    void headers();

    void smallSilhouetteRows_data();
    void smallSilhouetteRows();
    void smallSilhouetteIsOneRunPerRow();
    void smallSilhouetteUnlistedRowsLieBetween();

    void largeSilhouetteRows_data();
    void largeSilhouetteRows();
    void largeSilhouetteFullWidthBandIsExact();
    void largeSilhouetteIsOneRunPerRow();
    void largeSilhouetteReducesToSmall();

    void marchingAntsPattern();

    void reliefOutline_data();
    void reliefOutline();
    void reliefUnlistedRows();
    void reliefBackgroundAndFigure();
    void reliefEdgeTransition_data();
    void reliefEdgeTransition();
    void reliefShadowUnderCap_data();
    void reliefShadowUnderCap();
    void reliefAlphaFrame();

    void icons_data();
    void icons();
    void iconsDiffer();
};

void TestPictures::headers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<int>("colourType");

    // The colour type codes of the PNG format, as they stand in the header.
    const int rgb = 2, rgba = 6, grey = 0, greyAlpha = 4;
    QTest::newRow("splash") << ":/data/splash.png" << 650 << 300 << 8 << rgb;
    for (const char* icon : {"move", "brush", "text", "eye", "marquee", "lasso", "wand"})
        QTest::addRow("icon_%s", icon) << QString(":/data/icon_%1.png").arg(icon) << 24 << 24 << 8 << rgba;
    QTest::newRow("icon") << ":/data/icon.png" << 32 << 32 << 8 << rgba;
    QTest::newRow("worm_8") << ":/data/worm_8.png" << 8 << 8 << 1 << grey;
    QTest::newRow("morl_bitmap") << ":/data/morl_bitmap.png" << 512 << 512 << 1 << grey;
    QTest::newRow("morl_bitmap_small") << ":/data/morl_bitmap_small.png" << 128 << 128 << 1 << grey;
    QTest::newRow("bump5") << ":/data/bump5.png" << 64 << 64 << 8 << greyAlpha;
}

// The bundle stores every file uncompressed, so the resource holds the PNG
// exactly as written; its header fixes size and pixel format.
void TestPictures::headers()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitDepth);
    QFETCH(int, colourType);

    // Asked of QResource because reading through QFile unpacks a compressed resource silently, so
    // the bytes alone would not show it.
    QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const PngHeader header = png_header(file.readAll());
    QVERIFY(header.valid);
    QCOMPARE(header.width, width);
    QCOMPARE(header.height, height);
    QCOMPARE(header.bitDepth, bitDepth);
    QCOMPARE(header.colourType, colourType);
    QCOMPARE(header.interlace, 0);
    // The header check reads only the first chunk; this also makes Qt decode the picture. A failed
    // load would have an empty size.
    QCOMPARE(QImage(path).size(), QSize(width, height));
}

void TestPictures::smallSilhouetteRows_data()
{
    add_extent_rows(small_extents());
}

void TestPictures::smallSilhouetteRows()
{
    QFETCH(int, row);
    QFETCH(int, first);
    QFETCH(int, last);
    const RowRun run = row_run(grey_picture(":/data/morl_bitmap_small.png"), row);
    QCOMPARE(run.first, first);
    QCOMPARE(run.last, last);
    QCOMPARE(run.runs, 1);
}

void TestPictures::smallSilhouetteIsOneRunPerRow()
{
    const QImage small = grey_picture(":/data/morl_bitmap_small.png");
    // Covers the rows missing from the table too. A white row has 0 runs and fails as well, so the
    // figure must reach from the top row to the bottom one.
    for (int y = 0; y < small.height(); ++y)
        QVERIFY2(row_run(small, y).runs == 1, qPrintable(QString("row %1").arg(y)));
}

void TestPictures::smallSilhouetteUnlistedRowsLieBetween()
{
    const QImage small = grey_picture(":/data/morl_bitmap_small.png");
    // Row 1, for instance, lies between 51-71 and 41-81, so it must start in 41 to 51 and end in
    // 71 to 81. A failed check leaves only the lambda, and the remaining rows are still visited.
    for_rows_between(small_extents(), [&](int y, const Extent& a, const Extent& b) {
        const RowRun run = row_run(small, y);
        QVERIFY2(between(run.first, a.first, b.first) && between(run.last, a.last, b.last),
                 qPrintable(QString("row %1 spans %2-%3").arg(y).arg(run.first).arg(run.last)));
    });
}

void TestPictures::largeSilhouetteRows_data()
{
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("topmost row") << 0 << 0 << 223 << 268;
    QTest::newRow("full width") << 218 << 243 << 0 << 511;
    // At a quarter of the size this is the stem top of small_extents(): 304 / 4 = 76 and 164 / 4 =
    // 41.
    QTest::newRow("straight stem top") << 304 << 339 << 164 << 349;
}

void TestPictures::largeSilhouetteRows()
{
    QFETCH(int, fromRow);
    QFETCH(int, toRow);
    QFETCH(int, first);
    QFETCH(int, last);
    const QImage large = grey_picture(":/data/morl_bitmap.png");
    for (int y = fromRow; y <= toRow; ++y) {
        const RowRun run = row_run(large, y);
        QVERIFY2(run.first == first && run.last == last,
                 qPrintable(QString("row %1 spans %2-%3").arg(y).arg(run.first).arg(run.last)));
    }
}

void TestPictures::largeSilhouetteFullWidthBandIsExact()
{
    const QImage large = grey_picture(":/data/morl_bitmap.png");
    for (int y = 0; y < large.height(); ++y) {
        const RowRun run = row_run(large, y);
        const bool fullWidth = run.first == 0 && run.last == 511;
        // Compares two truths, so it fails both when a row of the band falls short and when a row
        // outside it reaches both edges.
        QVERIFY2(fullWidth == (y >= 218 && y <= 243), qPrintable(QString("row %1").arg(y)));
    }
}

void TestPictures::largeSilhouetteIsOneRunPerRow()
{
    const QImage large = grey_picture(":/data/morl_bitmap.png");
    for (int y = 0; y < large.height(); ++y)
        QVERIFY2(row_run(large, y).runs == 1, qPrintable(QString("row %1").arg(y)));
}

// Reduced by four (a cell is black when more than half of its 16 pixels
// are), the large silhouette differs from the small one only on a few rim
// pixels.
void TestPictures::largeSilhouetteReducesToSmall()
{
    const QImage large = grey_picture(":/data/morl_bitmap.png");
    const QImage small = grey_picture(":/data/morl_bitmap_small.png");
    int differences = 0;
    // The large picture is 512 pixels wide and high, which gives 128 cells of 4 by 4 each way.
    for (int cy = 0; cy < 128; ++cy) {
        const uchar* smallLine = small.constScanLine(cy);
        for (int cx = 0; cx < 128; ++cx) {
            int black = 0;
            for (int y = 4 * cy; y < 4 * cy + 4; ++y) {
                const uchar* line = large.constScanLine(y);
                for (int x = 4 * cx; x < 4 * cx + 4; ++x)
                    black += line[x] < 128;
            }
            // A cell that is exactly half black counts as white. On the straight stem, cell 87
            // covers columns 348 to 351, of which two are black: 8 of 16, so white, which agrees
            // with the last column 86 in the small table.
            if ((black > 8) != (smallLine[cx] < 128))
                ++differences;
        }
    }
    // Logged even when the test passes, so a change in the count is visible before it reaches the
    // limit of 100 out of 16384.
    qInfo("reduced large silhouette differs from the small one in %d pixels", differences);
    QVERIFY2(differences <= 100, qPrintable(QString("%1 pixels differ").arg(differences)));
}

void TestPictures::marchingAntsPattern()
{
    const QImage worm = grey_picture(":/data/worm_8.png");
    QCOMPARE(worm.size(), QSize(8, 8));
    for (int v = 0; v < 8; ++v) {
        const uchar* line = worm.constScanLine(v);
        for (int u = 0; u < 8; ++u) {
            // Diagonal stripes four pixels wide. In row 0 the columns 0 to 2 and 7 are white and 3
            // to 6 black; each further row shifts this one column to the left. Only the sum modulo
            // 8 matters, so the tile joins itself on all sides.
            const int expected = (u + v + 1) % 8 < 4 ? 255 : 0;
            QVERIFY2(line[u] == expected, qPrintable(QString("pixel (%1, %2)").arg(u).arg(v)));
        }
    }
}

void TestPictures::reliefOutline_data()
{
    add_extent_rows(relief_extents());
}

void TestPictures::reliefOutline()
{
    QFETCH(int, row);
    QFETCH(int, first);
    QFETCH(int, last);
    const RowRun run = dark_run(relief_map(), row);
    QCOMPARE(run.first, first);
    QCOMPARE(run.last, last);
}

// Rows between listed rows lie between their neighbours; rows above and
// below the figure have nothing darker than level 52.
void TestPictures::reliefUnlistedRows()
{
    const QImage relief = relief_map();
    for_rows_between(relief_extents(), [&](int y, const Extent& a, const Extent& b) {
        const RowRun run = dark_run(relief, y);
        QVERIFY2(between(run.first, a.first, b.first) && between(run.last, a.last, b.last),
                 qPrintable(QString("row %1 spans %2-%3").arg(y).arg(run.first).arg(run.last)));
    });
    // The table runs from row 6 to row 57, so the rows outside it must report no dark column at
    // all.
    for (int y = 0; y < 64; ++y)
        if (y < 6 || y > 57)
            QVERIFY2(dark_run(relief, y).first < 0, qPrintable(QString("row %1").arg(y)));
}

// The two outermost rings are background grey, so that tiles join; the
// corners, far from the figure, show the faint noise around the mean level;
// the middle of the cap and of the stem is black.
void TestPictures::reliefBackgroundAndFigure()
{
    const QImage relief = relief_map();
    double sum = 0;
    int count = 0;
    for (int y = 0; y < 64; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
        for (int x = 0; x < 64; ++x) {
            const int grey = qRed(line[x]);
            // The smallest of the four distances to the edges is the ring number, 0 being the
            // outermost.
            if (std::min({x, y, 63 - x, 63 - y}) < 2)
                QVERIFY2(grey >= 100 && grey <= 107,
                         qPrintable(QString("(%1, %2) is %3").arg(x).arg(y).arg(grey)));
            // Four corner squares of 6 by 6, 144 pixels together, so the count is not zero when
            // the mean is taken.
            if (std::min(x, 63 - x) < 6 && std::min(y, 63 - y) < 6) {
                sum += grey;
                ++count;
            }
        }
    }
    QVERIFY2(std::abs(sum / count - 104.5) <= 0.6, qPrintable(QString("mean %1").arg(sum / count)));

    // Built from two corner points, a QRect includes both, and bottom() and right() give the last
    // row and column inside it. The loops therefore use <=.
    const QRect figure[] = {QRect(QPoint(21, 16), QPoint(42, 29)), QRect(QPoint(29, 40), QPoint(35, 51))};
    for (const QRect& area : figure)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                QVERIFY2(qRed(line[x]) <= 2, qPrintable(QString("(%1, %2) is %3").arg(x).arg(y).arg(qRed(line[x]))));
        }
}

void TestPictures::reliefEdgeTransition_data()
{
    QTest::addColumn<bool>("fromLeft");
    QTest::newRow("left rim") << true;
    QTest::newRow("right rim") << false;
}

// Along row 28, walking in from the border, the grey falls from 90 % to 10 %
// of the background level within about six pixels.
void TestPictures::reliefEdgeTransition()
{
    QFETCH(bool, fromLeft);
    const QImage relief = relief_map();
    const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(28));
    const double background = 104.5;
    int below90 = -1, below10 = -1;
    // 32 steps lead from either border to the middle; from the right, step 0 is column 63.
    for (int step = 0; step < 32; ++step) {
        const int grey = qRed(line[fromLeft ? step : 63 - step]);
        // 90 % of 104.5 is 94.05, so the first grey of 94 or less counts; for 10 % it is 10.45, so
        // 10 or less. Each keeps its first hit only.
        if (below90 < 0 && grey < 0.9 * background)
            below90 = step;
        if (below10 < 0 && grey < 0.1 * background)
            below10 = step;
    }
    // Both levels must have been met, or the difference below would be taken with a -1.
    QVERIFY(below90 >= 0 && below10 >= 0);
    QVERIFY2(below10 - below90 >= 4 && below10 - below90 <= 8,
             qPrintable(QString("transition over %1 pixels").arg(below10 - below90)));
}

void TestPictures::reliefShadowUnderCap_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("left of the stem") << 16;
    // The mirror image of column 16, as 63 - 16 = 47. In relief_extents() both lie within the
    // cap's rows but outside the stem's.
    QTest::newRow("right of the stem") << 47;
}

// Below the cap's underside the grey climbs back to the background much more
// slowly than across the side of the cap.
void TestPictures::reliefShadowUnderCap()
{
    QFETCH(int, column);
    const QImage relief = relief_map();
    int lightFrom = -1, backgroundFrom = -1;
    // Starts inside the cap, whose dark span is 7 to 56 in row 30, and walks down out of it.
    for (int y = 30; y < 64; ++y) {
        const int grey = qRed(reinterpret_cast<const QRgb*>(relief.constScanLine(y))[column]);
        // 52 is about half the background level of 104.5 and 94 about 90 % of it. The second is
        // looked for only once the first is reached, so the difference cannot be negative.
        if (lightFrom < 0 && grey >= 52)
            lightFrom = y;
        if (lightFrom >= 0 && grey >= 94) {
            backgroundFrom = y;
            break;
        }
    }
    QVERIFY(lightFrom >= 0 && backgroundFrom >= 0);
    // At least nine rows for this upper part of the climb alone, where reliefEdgeTransition()
    // allows at most eight pixels for nearly the whole range.
    QVERIFY2(backgroundFrom - lightFrom >= 9,
             qPrintable(QString("rises from row %1 to row %2").arg(lightFrom).arg(backgroundFrom)));
}

void TestPictures::reliefAlphaFrame()
{
    const QImage relief = relief_map();
    const int ring[] = {250, 252, 253, 254};
    for (int y = 0; y < 64; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(relief.constScanLine(y));
        for (int x = 0; x < 64; ++x) {
            const int depth = std::min({x, y, 63 - x, 63 - y});
            const bool corner = (x == 0 || x == 63) && (y == 0 || y == 63);
            // The corner test comes first because a corner also has depth 0. (0, 0) expects 247,
            // (10, 0) has depth 0 and expects 250, (3, 3) expects 254 and (4, 4) is fully opaque.
            // The depth test also keeps the index inside the four entries.
            const int expected = corner ? 247 : depth < 4 ? ring[depth] : 255;
            QVERIFY2(qAlpha(line[x]) == expected,
                     qPrintable(QString("(%1, %2) has alpha %3").arg(x).arg(y).arg(qAlpha(line[x]))));
        }
    }
}

void TestPictures::icons_data()
{
    QTest::addColumn<QString>("path");
    for (const char* icon : {"move", "brush", "text", "eye", "marquee", "lasso", "wand"})
        QTest::addRow("icon_%s", icon) << QString(":/data/icon_%1.png").arg(icon);
    QTest::newRow("icon") << ":/data/icon.png";
}

// An icon is a drawing on transparency: part of it opaque, part clear.
void TestPictures::icons()
{
    QFETCH(QString, path);
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!icon.isNull());
    int opaque = 0, clear = 0;
    for (int y = 0; y < icon.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            // Half-transparent pixels, such as smoothed edges, count on neither side.
            opaque += qAlpha(line[x]) == 255;
            clear += qAlpha(line[x]) == 0;
        }
    }
    QVERIFY2(opaque >= 10, qPrintable(QString("%1 opaque pixels").arg(opaque)));
    QVERIFY2(clear >= 10, qPrintable(QString("%1 transparent pixels").arg(clear)));
}

void TestPictures::iconsDiffer()
{
    const QStringList names = {"move", "brush", "text", "eye", "marquee", "lasso", "wand"};
    // Starting j after i compares each pair once and no icon with itself: 21 pairs for seven
    // names.
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            QVERIFY2(QImage(":/data/icon_" + names[i] + ".png") != QImage(":/data/icon_" + names[j] + ".png"),
                     qPrintable(names[i] + " and " + names[j] + " are the same picture"));
}

// Supplies main(); the moc output is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestPictures)
#include "tst_shell_pictures.moc"
