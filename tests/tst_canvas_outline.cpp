#include "canvasfixture.h"
#include "edgedetect.h"
#include "maskbits.h"
#include "outlinereference.h"
#include "selectrect.h"
#include "testutil.h"
#include "viewsampler.h"
#include "widgetoutline.h"

#include <QBitmap>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

// Turns text rows into a bitmap, '#' being a selected pixel. The first row sets the width, so the
// list must not be empty and later rows must be at least as long.
QBitmap bitmap_from_rows(const QStringList& rows)
{
    // The loop below only sets bits, so the image has to be cleared first.
    QImage image = MaskBits::blankImage(QSize(int(rows.first().size()), int(rows.size())));
    image.fill(0);
    // Bits run from the lowest up within a byte: x = 10 lands in byte 10 >> 3 = 1 at bit 10 & 7 =
    // 2.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rows[y][x] == QLatin1Char('#'))
                image.scanLine(y)[x >> 3] |= uchar(1 << (x & 7));
    return QBitmap::fromImage(image);
}

// The outline rule written out pixel by pixel: selected, and on the border or
// next to an unselected pixel (diagonals included).
QBitmap reference_edges(const QBitmap& bits)
{
    // Reads and writes go through separate images, so a pixel already dropped as interior cannot
    // make its neighbour look like an edge.
    const MaskBits in(bits);
    QImage out = MaskBits::blankImage(bits.size());
    out.fill(0);
    const int w = in.width();
    const int h = in.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!in.isSelected(x, y))
                continue;
            // Border pixels are settled here, which also keeps the neighbour reads in bounds: the
            // loops run only while edge is false, so x and y then lie at least one pixel inside
            // and x + dx, y + dy stay within the image.
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Both loops stop at the first unselected neighbour. The offset (0, 0) is visited too,
            // harmlessly, since the pixel itself is known to be selected.
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                    edge = !in.isSelected(x + dx, y + dy);
            if (edge)
                out.scanLine(y)[x >> 3] |= uchar(1 << (x & 7));
        }
    return QBitmap::fromImage(out);
}

// A selection with large areas and ragged edges: an ellipse, rectangles and
// scattered single pixels.
QBitmap irregular_mask(const QSize& size, quint32 seed)
{
    // A new bitmap has undefined content, hence the fill. The seed fixes the random sequence, so a
    // failing row can be run again with the same numbers.
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QRandomGenerator random(seed);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawEllipse(QRect(size.width() / 8, size.height() / 8, size.width() * 3 / 5,
                              size.height() * 2 / 3));
    // bounded(1, radius) yields 1 to radius - 1 and needs a non-empty range. The floor of 3
    // provides it for flat sizes: 100 x 3 gives 3 / 6 = 0, raised to 3, so radii of 1 or 2.
    const int radius = std::max(3, std::min(size.width(), size.height()) / 6);
    for (int i = 0; i < 12; ++i) {
        // For i = 0, 3, 6 and 9 the ellipse is cleared instead of set, cutting four holes or
        // notches among eight added blobs. Later ellipses overwrite earlier ones.
        painter.setBrush(i % 3 ? Qt::color1 : Qt::color0);
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())),
                            random.bounded(1, radius), random.bounded(1, radius));
    }
    // Points are drawn with the pen, which was switched off for the ellipses. The count grows with
    // the area but never drops below 3: 31 x 17 gives 527 / 500 + 3 = 4 points.
    painter.setPen(Qt::color1);
    for (int i = 0; i < size.width() * size.height() / 500 + 3; ++i)
        painter.drawPoint(random.bounded(size.width()), random.bounded(size.height()));
    painter.end();
    return mask;
}

// Halves go up for negative values as well: -0.5 becomes 0 and -2.5 becomes -2, where std::round
// would give -1 and -3. A half therefore rounds the same way on both sides of the image origin.
int round_half_up(double d)
{
    return int(std::floor(d + 0.5));
}

// The selection as the screen shows the canvas's mask, through the rounded
// view and the image part inside it.
QBitmap painted_selection(const Canvas& canvas)
{
    // Position and size are rounded separately, so the right edge is the sum of two rounded
    // numbers: x = 0.5 and width = 10.5 give 1 + 11 = 12, although the exact edge is 11.
    const QRectF view = canvas.viewRect();
    const QRect window(round_half_up(view.x()), round_half_up(view.y()),
                       round_half_up(view.width()), round_half_up(view.height()));
    return outlinereference::painted_selection(canvas.mask(), canvas.size(), window,
                                               canvas.mask().rect() & window);
}

// Black pixels of a rendered frame as a bitmap.
QBitmap black_pixels(const QImage& frame)
{
    // RGB32 guarantees four bytes a pixel for the cast below. The top byte is masked off in the
    // test, and only exact black counts, so a blended dark grey would be left out.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    QImage bits = MaskBits::blankImage(rgb.size());
    bits.fill(0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xffffff) == 0)
                bits.scanLine(y)[x >> 3] |= uchar(1 << (x & 7));
    }
    return QBitmap::fromImage(bits);
}

// Renders the canvas off screen. Some tests call this just for its side effect: the paint brings
// edgeBitmap() up to date and clears the dirty flag.
QImage frame_of(Canvas* canvas)
{
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Expects a 32-bit image such as frame_of returns. The alpha byte is forced to 0xff so that the
// result compares equal to opaque QRgb values.
quint32 pixel_at(const QImage& rgb, int x, int y)
{
    return reinterpret_cast<const quint32*>(rgb.constScanLine(y))[x] | 0xff000000u;
}

// The colour the ants give widget pixel (x, y) at phase p.
quint32 ants_colour(int x, int y, int p)
{
    // Four white and four black pixels alternate along x + y, and raising p by one shifts the
    // pattern one pixel to the right. The remainder of a negative number is negative in C++, hence
    // the + 8 and second % 8: x = 0, y = 0, p = 7 gives -6, then 2, so white.
    return ((((x - p + y + 1) % 8) + 8) % 8) < 4 ? 0xffffffffu : 0xff000000u;
}

// A white picture whose black pixels are the selected ones of `selection`.
QImage picture_of(const QBitmap& selection)
{
    // Drawing a QBitmap paints its set bits in the pen colour, black by default, and leaves the
    // pixels under clear bits alone, so the white fill shows there.
    QImage picture(selection.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xffffffff);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, selection);
    painter.end();
    return picture;
}

// Test rows carry this small tag instead of a bitmap; selection_of builds the mask once the image
// size is known.
enum class MaskShape { Irregular, Full, Empty, Pixel, CornerPixels };

// Full and Empty need nothing beyond the fill. In a 140 x 100 image Pixel marks (70, 33), which
// the zoomed-in windows of the "one pixel" rows are placed to include, and CornerPixels marks (0,
// 0) and (139, 99).
QBitmap selection_of(MaskShape kind, const QSize& size)
{
    if (kind == MaskShape::Irregular)
        return irregular_mask(size, 3);
    QBitmap mask(size);
    mask.fill(kind == MaskShape::Full ? Qt::color1 : Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::color1);
    if (kind == MaskShape::Pixel)
        painter.drawPoint(size.width() / 2, size.height() / 3);
    if (kind == MaskShape::CornerPixels) {
        painter.drawPoint(0, 0);
        painter.drawPoint(size.width() - 1, size.height() - 1);
    }
    painter.end();
    return mask;
}

} // namespace

// Needed for MaskShape to travel through a test data column. The macro specialises a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MaskShape)

class TestCanvasOutline : public QObject
{
    Q_OBJECT

private slots:
    void widePictureOutline_data();
    void widePictureOutline();
    void widePictureSampled_data();
    void widePictureSampled();
    void findEdgesShapes_data();
    void findEdgesShapes();
    void findEdgesMatchesRule_data();
    void findEdgesMatchesRule();
    void findEdgesNull();

    void widgetOutlineMatchesPaintedMask_data();
    void widgetOutlineMatchesPaintedMask();

    void outlineMatchesPaintedSelection_data();
    void outlineMatchesPaintedSelection();
    void outlineMatchesAcrossViews();
    void outlineFollowsPaintedImage_data();
    void outlineFollowsPaintedImage();
    void outlineFollowsPaintedImageInWindow_data();
    void outlineFollowsPaintedImageInWindow();
    void singleImagePixel_data();
    void singleImagePixel();
    void rectangleAtActualSize();
    void selectAllRunsAlongImage();
    void selectionOutOfView();
    void emptyMaskDrawsNoAnts();

    void antsColourAndPhase();
    void timerTicksAndRepaints();
    void rebuildOnlyAfterMaskOrViewChange();
};

namespace {

// Views of a picture one row high and `width` wide on a widget of 1000 x 40,
// with its selected run of columns [first, end): the whole picture squeezed in,
// and four times enlarged at its far end, where image columns pass 32,768,
// 65,536 and up to 2^24.
void add_wide_views()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    for (const int width : {40000, 70000, 1 << 24}) {
        QTest::addRow("%d wide, all of it", width)
            << width << QRect(-width / 20, -20, width + width / 10, 40) << width * 3 / 10 + 7 << width - width / 7;
        QTest::addRow("%d wide, its end at 4x", width)
            << width << QRect(width - 200, -5, 250, 10) << width - 137 << width - 23;
    }
}

// The image column a widget column shows, as geometry has it: the image
// point under the widget pixel's centre.
double shown_column(const QRect& window, int x)
{
    return window.x() + (x + 0.5) * window.width() / 1000.0;
}

// The widget rows that show the picture's one row.
QPair<int, int> shown_rows(const QRect& window)
{
    const double scale = 40.0 / window.height();
    return {int(std::ceil(-window.y() * scale - 0.5)), int(std::ceil((1 - window.y()) * scale - 0.5))};
}

} // namespace

void TestCanvasOutline::widePictureOutline_data()
{
    add_wide_views();
}

// The outline of a selected run of a very wide picture lies where geometry
// puts it: its top row holds the run's widget columns, no other row outside
// the picture's holds any. Away from the run's ends by an image pixel, which
// the blit's rounding may move.
void TestCanvasOutline::widePictureOutline()
{
    QFETCH(int, width);
    QFETCH(QRect, window);
    QFETCH(int, first);
    QFETCH(int, end);
    QImage bits = MaskBits::blankImage(QSize(width, 1));
    bits.fill(0);
    for (int x = first; x < end; ++x)
        bits.scanLine(0)[x >> 3] |= uchar(1 << (x & 7));
    const QBitmap mask = QBitmap::fromImage(bits);
    const QBitmap outline = widget_outline(mask, QSize(1000, 40), window, mask.rect() & window);
    QVERIFY(!outline.isNull());
    const MaskBits shown(outline);
    const auto [top, bottom] = shown_rows(window);
    int checked = 0;
    for (int x = 0; x < 1000; ++x) {
        const double column = shown_column(window, x);
        if (std::abs(column - first) < 1.5 || std::abs(column - end) < 1.5)
            continue;
        const bool selected = column >= first && column < end;
        QVERIFY2(shown.isSelected(x, top) == selected, qPrintable(QString("widget column %1").arg(x)));
        checked += selected;
        for (int y = 0; y < 40; ++y)
            if (y < top || y >= bottom)
                QVERIFY2(!shown.isSelected(x, y), qPrintable(QString("widget pixel %1, %2").arg(x).arg(y)));
    }
    QVERIFY(checked > 50);
}

void TestCanvasOutline::widePictureSampled_data()
{
    add_wide_views();
}

// The view's own drawing of a very wide picture whose pixels hold their
// column number: each widget pixel of the picture's row shows the column
// geometry puts there (exactly when enlarged, within the blit's rounding of
// an image pixel when squeezed), in order.
void TestCanvasOutline::widePictureSampled()
{
    QFETCH(int, width);
    QFETCH(QRect, window);
    QImage picture(width, 1, QImage::Format_ARGB32_Premultiplied);
    auto* row = reinterpret_cast<quint32*>(picture.scanLine(0));
    for (int x = 0; x < width; ++x)
        row[x] = 0xff000000u | quint32(x);
    QImage widget(1000, 40, QImage::Format_ARGB32_Premultiplied);
    widget.fill(0);
    ViewSampler sampler;
    QVERIFY(sampler.draw(widget, QPoint(0, 0), widget.rect(), widget.size(), picture, window,
                         picture.rect() & window));
    const auto [top, bottom] = shown_rows(window);
    QVERIFY(bottom > top);
    const bool enlarged = window.width() < 1000;
    int previous = -1;
    int shownColumns = 0;
    // A widget pixel across the picture's edge shows it or the margin, as
    // the edge's rounding falls.
    const double halfPixel = window.width() / 2000.0;
    for (int x = 0; x < 1000; ++x) {
        const double column = shown_column(window, x);
        if (column - halfPixel < 0 || column + halfPixel > width)
            continue;
        const int shown = int(reinterpret_cast<const quint32*>(widget.constScanLine(top))[x] & 0xffffffu);
        const int expected = int(std::floor(column));
        if (enlarged)
            QCOMPARE(shown, expected);
        else
            QVERIFY2(std::abs(shown - expected) <= 1, qPrintable(QString("%1 for %2").arg(shown).arg(column)));
        QVERIFY(shown >= previous);
        previous = shown;
        ++shownColumns;
        for (int y = top + 1; y < bottom; ++y)
            QCOMPARE(reinterpret_cast<const quint32*>(widget.constScanLine(y))[x],
                     reinterpret_cast<const quint32*>(widget.constScanLine(top))[x]);
    }
    QVERIFY(shownColumns > 100);
}

void TestCanvasOutline::findEdgesShapes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("single pixel") << QStringList{"...", ".#.", "..."}
                                  << QStringList{"...", ".#.", "..."};
    QTest::newRow("3x3 block keeps its centre out")
        << QStringList{".....", ".###.", ".###.", ".###.", "....."}
        << QStringList{".....", ".###.", ".#.#.", ".###.", "....."};
    // The only hole is at (4, 3). It touches (3, 2) just by a corner, yet that pixel is expected
    // in the outline.
    QTest::newRow("diagonal contact counts")
        << QStringList{"#####", "#####", "#####", "####.", "#####"}
        << QStringList{"#####", "#...#", "#..##", "#..#.", "#####"};
    QTest::newRow("full bitmap: its border") << QStringList{"#####", "#####", "#####", "#####"}
                                             << QStringList{"#####", "#...#", "#...#", "#####"};
    // With two columns, or a single row as below, no pixel is off the border, so the result equals
    // the input.
    QTest::newRow("width two: all outline") << QStringList{"##", "##", "##", "##"}
                                            << QStringList{"##", "##", "##", "##"};
    QTest::newRow("one row") << QStringList{"#.###"} << QStringList{"#.###"};
}

void TestCanvasOutline::findEdgesShapes()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    // Both bitmaps are turned into pictures before the comparison.
    COMPARE_IMAGES(mask_picture(find_edges(bitmap_from_rows(rows))), mask_picture(bitmap_from_rows(expected)));
}

// Widths sit around multiples of 32: one short, exact, one over, then 100 = 3 * 32 + 4 and 257 = 8
// * 32 + 1. At 100 x 3 only the middle row can hold interior pixels.
void TestCanvasOutline::findEdgesMatchesRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("31x17") << QSize(31, 17);
    QTest::newRow("32x9") << QSize(32, 9);
    QTest::newRow("33x40") << QSize(33, 40);
    QTest::newRow("100x3") << QSize(100, 3);
    QTest::newRow("257x123") << QSize(257, 123);
}

// Random blobs, word boundaries in every position, rows whose padding bits are
// set (an inverted bitmap): the word-wise extraction against the rule.
void TestCanvasOutline::findEdgesMatchesRule()
{
    QFETCH(QSize, size);
    for (quint32 seed = 1; seed <= 4; ++seed) {
        QImage bits = MaskBits(irregular_mask(size, seed)).image();
        // Seeds 1 and 3 take the inverted form, seeds 2 and 4 the plain one, so each size is tried
        // with padding bits both set and clear.
        if (seed % 2)
            bits.invertPixels();
        const QBitmap bitmap = QBitmap::fromImage(bits);
        const QBitmap expected = reference_edges(bitmap);
        const QBitmap found = find_edges(bitmap);
        // A null result would mean that no edge was found, which cannot be right for these masks;
        // it is caught before the pictures are compared.
        QVERIFY(!found.isNull());
        COMPARE_IMAGES(mask_picture(found), mask_picture(expected));
    }
}

void TestCanvasOutline::findEdgesNull()
{
    // A null bitmap is the answer both for null input and for a real bitmap with nothing selected,
    // so callers have to test isNull() before using the result.
    QVERIFY(find_edges(QBitmap()).isNull());
    QBitmap nothing(40, 30);
    nothing.fill(Qt::color0);
    QVERIFY(find_edges(nothing).isNull());
    QCOMPARE(count_set(find_edges(bitmap_from_rows({"......", "..#...", "......"}))), 1);
    // A 3 x 3 block loses only its centre: 9 - 1 = 8.
    QCOMPARE(count_set(find_edges(bitmap_from_rows({"......", "..###.", "..###.", "..###.", "......"}))), 8);
}

// Views of a 140 x 100 image: whole and fractional zooms in and out, panned,
// the image partly or wholly outside the widget, selections on the image
// border, none, and single pixels.
void TestCanvasOutline::widgetOutlineMatchesPaintedMask_data()
{
    // Here window is the rectangle of image pixels stretched over the widget, so the zoom is
    // widget size over window size: 163 / 54 is about 3, and 163 / 2608 is exactly 1/16. A
    // negative origin leaves a margin: at 1:1 an x of -11 puts the image at widget column 11.
    QTest::addColumn<MaskShape>("selection");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("window");
    const QSize image(140, 100);
    const QSize widget(163, 121);
    QTest::newRow("1:1")
        << MaskShape::Irregular << image << widget << QRect(-11, -10, 163, 121);
    QTest::newRow("1:1 panned")
        << MaskShape::Irregular << image << widget << QRect(37, -45, 163, 121);
    QTest::newRow("2x")
        << MaskShape::Irregular << image << QSize(160, 120) << QRect(30, 20, 80, 60);
    QTest::newRow("3x over a word edge")
        << MaskShape::Irregular << image << widget << QRect(5, 7, 54, 40);
    QTest::newRow("1.5x")
        << MaskShape::Irregular << image << widget << QRect(20, 10, 109, 81);
    QTest::newRow("7.5x")
        << MaskShape::Irregular << image << QSize(300, 225) << QRect(91, 61, 40, 30);
    QTest::newRow("2/3 zoomed out")
        << MaskShape::Irregular << image << widget << QRect(-50, -40, 245, 182);
    QTest::newRow("0.37 zoomed out")
        << MaskShape::Irregular << image << widget << QRect(-150, -60, 441, 327);
    QTest::newRow("1/16 zoomed out")
        << MaskShape::Irregular << image << widget << QRect(-900, -700, 2608, 1936);
    // The image's right edge falls at (140 + 299) * 163 / 441, about 162.3, inside the last widget
    // column, 162. The centre of that column maps back to about 140.6, beyond the last image
    // pixel, so rounding decides whether the column shows anything.
    QTest::newRow("0.37, last column rounded past the image")
        << MaskShape::Irregular << image << widget << QRect(-299, -60, 441, 327);
    // The same case at 1/16: the edge falls at (140 + 2459) / 16, about 162.4, while the centre of
    // column 162 maps to 162.5 * 16 - 2459 = 141.
    QTest::newRow("1/16, last column rounded past the image")
        << MaskShape::Full << image << widget << QRect(-2459, -700, 2608, 1936);
    QTest::newRow("image off the left-top")
        << MaskShape::Irregular << image << widget << QRect(83, 61, 98, 73);
    QTest::newRow("image off the right-bottom")
        << MaskShape::Irregular << image << widget << QRect(-120, -90, 163, 121);
    QTest::newRow("image out of the window")
        << MaskShape::Irregular << image << widget << QRect(500, 0, 163, 121);
    QTest::newRow("full: image border at 1:1")
        << MaskShape::Full << image << widget << QRect(-11, -10, 163, 121);
    QTest::newRow("full: image border at 3x")
        << MaskShape::Full << image << widget << QRect(-7, -5, 54, 40);
    // The window spans columns 30 to 110 and rows 20 to 79, wholly inside the image, so the
    // selection has no edge of its own in view and the outline follows the widget's border.
    QTest::newRow("full: covering the widget")
        << MaskShape::Full << image << widget << QRect(30, 20, 81, 60);
    QTest::newRow("full: 0.37")
        << MaskShape::Full << image << widget << QRect(-150, -60, 441, 327);
    QTest::newRow("empty")
        << MaskShape::Empty << image << widget << QRect(-11, -10, 163, 121);
    QTest::newRow("one pixel at 1:1")
        << MaskShape::Pixel << image << widget << QRect(-11, -10, 163, 121);
    QTest::newRow("one pixel at 3x")
        << MaskShape::Pixel << image << widget << QRect(40, 10, 54, 40);
    QTest::newRow("one pixel at 7.5x")
        << MaskShape::Pixel << image << QSize(300, 225) << QRect(50, 20, 40, 30);
    QTest::newRow("one pixel at 0.37")
        << MaskShape::Pixel << image << widget << QRect(-150, -60, 441, 327);
    QTest::newRow("corner pixels at 1:1")
        << MaskShape::CornerPixels << image << widget << QRect(-11, -10, 163, 121);
    QTest::newRow("corner pixels at 2.5x")
        << MaskShape::CornerPixels << image << widget << QRect(-3, -2, 65, 48);
    QTest::newRow("corner pixels at 3x, far corner")
        << MaskShape::CornerPixels << image << widget << QRect(100, 70, 54, 40);
    QTest::newRow("one-pixel image at 4x")
        << MaskShape::Full << QSize(1, 1) << QSize(40, 30) << QRect(-4, -3, 10, 8);
    // These last two rows have no area to draw into or from, and the test expects a null outline
    // for them.
    QTest::newRow("widget without area")
        << MaskShape::Irregular << image << QSize(0, 121) << QRect(-11, -10, 163, 121);
    QTest::newRow("window without area")
        << MaskShape::Irregular << image << widget << QRect(0, 0, 0, 121);
}

// The function on its own, against the mask painted through the same window
// and source rectangle and outlined with find_edges.
void TestCanvasOutline::widgetOutlineMatchesPaintedMask()
{
    QFETCH(MaskShape, selection);
    QFETCH(QSize, image);
    QFETCH(QSize, widget);
    QFETCH(QRect, window);
    const QBitmap mask = selection_of(selection, image);
    // The window may reach beyond the image; only the part with pixels behind it is handed on as
    // the source.
    const QRect source = mask.rect() & window;
    const QBitmap outline = widget_outline(mask, widget, window, source);
    // Leaves before the reference is built, as there is no surface to paint it on.
    if (widget.isEmpty() || window.isEmpty()) {
        QVERIFY(outline.isNull());
        return;
    }
    const QBitmap expected = find_edges(outlinereference::painted_selection(mask, widget, window, source));
    // Null on both sides means that no selected pixel reaches the widget. Checking this first
    // keeps null bitmaps out of the picture comparison.
    QCOMPARE(outline.isNull(), expected.isNull());
    if (!expected.isNull())
        COMPARE_IMAGES(mask_picture(outline), mask_picture(expected));
}

// Three tests share these rows, so a row added here runs in all of them. A positive shift moves
// the view right and down, and hence the picture left and up. The fractions put the view's edges
// between image pixels, where rounding matters.
void TestCanvasOutline::outlineMatchesPaintedSelection_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("shift");
    QTest::newRow("1:1") << 1.0 << QPointF(0, 0);
    QTest::newRow("1:1 fractional") << 1.0 << QPointF(0.5, -0.25);
    QTest::newRow("3x fractional") << 3.0 << QPointF(0.3, 0.7);
    QTest::newRow("3x left-top edge") << 3.0 << QPointF(-61.45, -40.5);
    QTest::newRow("0.37") << 0.37 << QPointF(0.17, 0.61);
    QTest::newRow("0.37 shifted") << 0.37 << QPointF(-250.5, 120.25);
    QTest::newRow("1/16") << 1.0 / 16 << QPointF(0.5, 0.5);
    QTest::newRow("1/16 shifted") << 1.0 / 16 << QPointF(-1234.4, 777.7);
    QTest::newRow("7.5") << 7.5 << QPointF(0.1, 0.9);
    QTest::newRow("7.5 right-bottom edge") << 7.5 << QPointF(143.37, 110.5);
    QTest::newRow("1.5 keys") << 1.5 << QPointF(-0.5, 0.5);
}

// The direct construction against the literal one: an image drawn mask,
// converted and scanned, at zoom factors whose screen pixels fall between
// image pixels in every way.
void TestCanvasOutline::outlineMatchesPaintedSelection()
{
    QFETCH(double, factor);
    QFETCH(QPointF, shift);
    CanvasFixture f(QSize(317, 233), filled_image(QSize(420, 300), 0xffffffff));
    f.canvas->mask() = irregular_mask(QSize(420, 300), 11);
    // The mask was replaced through the reference that mask() returns, so the canvas has to be
    // told before its outline is read.
    f.canvas->updateMaskStuff();
    f.canvas->zoom(factor);
    f.canvas->translate(shift);
    // The expected bitmap is built from the canvas's own view after zoom and shift, so this test
    // does not depend on how zoom() picks its centre. outline() needs no paint beforehand.
    const QBitmap expected = find_edges(painted_selection(*f.canvas));
    const QBitmap& outline = f.canvas->outline();
    QCOMPARE(outline.isNull(), expected.isNull());
    if (!expected.isNull())
        COMPARE_IMAGES(mask_picture(outline), mask_picture(expected));
}

// A sweep over many views with everything selected: edge cases of the screen
// mapping (the last pixel of a row or column that rounding pushes past the
// image) show up only at some positions.
void TestCanvasOutline::outlineMatchesAcrossViews()
{
    CanvasFixture f(QSize(257, 181), filled_image(QSize(300, 200), 0xffffffff));
    f.canvas->mask().fill(Qt::color1);
    f.canvas->updateMaskStuff();
    QRandomGenerator random(7);
    const double factors[] = {1.0, 3.0, 0.37, 1.0 / 16, 7.5, 1.5, 2.0 / 3};
    for (double factor : factors) {
        for (int i = 0; i < 30; ++i) {
            // Starts each round from the same view; otherwise zooms and shifts would pile up over
            // the 7 * 30 = 210 rounds.
            f.canvas->resetView();
            f.canvas->zoom(factor);
            // The floating-point arguments pick the overload that returns fractions; integers
            // would give whole shifts only. The ranges are -200 to 200 and -150 to 150, upper ends
            // excluded.
            f.canvas->translate(QPointF(random.bounded(400.0) - 200, random.bounded(300.0) - 150));
            const QBitmap expected = find_edges(painted_selection(*f.canvas));
            const QBitmap& outline = f.canvas->outline();
            QCOMPARE(outline.isNull(), expected.isNull());
            if (!expected.isNull())
                COMPARE_IMAGES(mask_picture(outline), mask_picture(expected));
        }
    }
}

void TestCanvasOutline::outlineFollowsPaintedImage_data()
{
    // The same zooms and shifts, here checked against rendered pixels.
    outlineMatchesPaintedSelection_data();
}

// The outline against the picture on the screen: an image whose black pixels
// are the selected ones, painted without a selection, then with it.
void TestCanvasOutline::outlineFollowsPaintedImage()
{
    QFETCH(double, factor);
    QFETCH(QPointF, shift);
    const QBitmap selection = irregular_mask(QSize(420, 300), 5);
    const QImage picture = picture_of(selection);

    CanvasFixture f(QSize(317, 233), picture);
    f.canvas->zoom(factor);
    f.canvas->translate(shift);
    // This frame has to be taken while nothing is selected, because the black parts of the ants
    // would otherwise be counted as picture.
    const QBitmap expected = find_edges(black_pixels(frame_of(f.canvas)));
    f.canvas->mask() = selection;
    f.canvas->updateMaskStuff();
    // The image is not needed; the paint refreshes edgeBitmap(), which is read next.
    frame_of(f.canvas);
    QCOMPARE(f.canvas->edgeBitmap().isNull(), expected.isNull());
    if (!expected.isNull())
        COMPARE_IMAGES(mask_picture(f.canvas->edgeBitmap()), mask_picture(expected));
}

void TestCanvasOutline::outlineFollowsPaintedImageInWindow_data()
{
    outlineMatchesPaintedSelection_data();
}

// The same inside a window, where the canvas is painted at an offset from the
// window's origin, as below the menu and tool bars.
void TestCanvasOutline::outlineFollowsPaintedImageInWindow()
{
    QFETCH(double, factor);
    QFETCH(QPointF, shift);
    const QBitmap selection = irregular_mask(QSize(420, 300), 9);
    const QImage picture = picture_of(selection);

    QWidget window;
    window.resize(400, 300);
    // The window is the parent and deletes the canvas, so the plain new needs no matching delete.
    auto* canvas = new Canvas(picture, &window);
    canvas->setGeometry(37, 23, 317, 233);
    canvas->init();
    window.show();
    // The view is set only after the window is up, so that showing it cannot change the zoom and
    // shift being tested.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    canvas->resetView();
    canvas->zoom(factor);
    canvas->translate(shift);
    const QRect area = canvas->geometry();
    // Grabbing the window rather than the canvas is the point here, as it paints the canvas at
    // (37, 23). Cutting out its geometry brings the pixels back to canvas coordinates, the ones
    // edgeBitmap() uses.
    const QBitmap expected = find_edges(black_pixels(window.grab().toImage().copy(area)));
    canvas->mask() = selection;
    canvas->updateMaskStuff();
    window.grab();
    QCOMPARE(canvas->edgeBitmap().isNull(), expected.isNull());
    if (!expected.isNull())
        COMPARE_IMAGES(mask_picture(canvas->edgeBitmap()), mask_picture(expected));
}

// At 3x one image pixel covers a 3 x 3 block on the screen, whose centre has only selected
// neighbours: 9 - 1 = 8.
void TestCanvasOutline::singleImagePixel_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("count");
    QTest::newRow("1:1: one pixel") << 1.0 << 1;
    QTest::newRow("3x: ring of eight") << 3.0 << 8;
}

void TestCanvasOutline::singleImagePixel()
{
    QFETCH(double, factor);
    QFETCH(int, count);
    // 100 x 80 in 300 x 240: at 3x the image fills the widget exactly.
    CanvasFixture f(QSize(300, 240), filled_image(QSize(100, 80), 0xffffffff));
    f.canvas->zoom(factor);
    select_rect(f.canvas, QRect(40, 30, 1, 1));
    const MaskBits outline(f.canvas->outline());
    QCOMPARE(count_set(f.canvas->outline()), count);
    const QPoint corner = f.canvas->imageToWidget(40, 30).toPoint();
    // The first screen pixel of the image pixel belongs to the outline at both zooms. One step
    // down and right is the centre of the 3 x 3 block, which must stay clear at 3x.
    QVERIFY(outline.isSelected(corner.x(), corner.y()));
    if (count == 8)
        QVERIFY(!outline.isSelected(corner.x() + 1, corner.y() + 1));
}

void TestCanvasOutline::rectangleAtActualSize()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xffffffff));
    select_rect(f.canvas, QRect(20, 10, 10, 6));
    // The ring of a 10 x 6 rectangle: two rows of 10 and two columns of 6 - 2 = 4, corners counted
    // once, 20 + 8 = 28.
    QCOMPARE(count_set(f.canvas->outline()), 28);
    const MaskBits outline(f.canvas->outline());
    const QPoint topLeft = f.canvas->imageToWidget(20, 10).toPoint();
    QVERIFY(outline.isSelected(topLeft.x(), topLeft.y()));
    // The last pixel lies at +9 and +5, one less than the width and height.
    QVERIFY(outline.isSelected(topLeft.x() + 9, topLeft.y() + 5));
    QVERIFY(!outline.isSelected(topLeft.x() + 1, topLeft.y() + 1));
}

void TestCanvasOutline::selectAllRunsAlongImage()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xffffffff));
    f.canvas->mask().fill(Qt::color1);
    f.canvas->updateMaskStuff();
    // The image sits at (50, 35) - (149, 114): its outermost ring of pixels.
    QCOMPARE(count_set(f.canvas->outline()), 2 * 100 + 2 * 78);
    const MaskBits outline(f.canvas->outline());
    QVERIFY(outline.isSelected(50, 35));
    QVERIFY(outline.isSelected(149, 114));
    QVERIFY(!outline.isSelected(49, 35));
    QVERIFY(!outline.isSelected(51, 36));

    // Zoomed in until the image covers the widget: along the widget's border.
    f.canvas->zoom(4);
    // At 4x the image measures 400 x 320 and overlaps the 200 x 150 widget on all sides; the ring
    // is now the widget's own, with 150 - 2 = 148 on each side.
    QCOMPARE(count_set(f.canvas->outline()), 2 * 200 + 2 * 148);
}

void TestCanvasOutline::selectionOutOfView()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xff3366cc));
    select_rect(f.canvas, QRect(10, 10, 20, 20));
    const QImage before = frame_of(f.canvas);
    // Shows that the outline existed before the move, so that the null found below must come from
    // the view.
    QVERIFY(!f.canvas->edgeBitmap().isNull());
    f.canvas->translate(QPointF(500, 0));
    const QImage after = frame_of(f.canvas);
    // The selection itself survives; only its visible part is gone, and edgeBitmap() turns null.
    QVERIFY(!f.canvas->isMaskEmpty());
    QVERIFY(f.canvas->edgeBitmap().isNull());
    // Nothing but the grey background is left.
    const quint32 grey = QColor(Qt::gray).rgb();
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            QCOMPARE(pixel_at(after, x, y), grey);
    QVERIFY(before != after);
}

void TestCanvasOutline::emptyMaskDrawsNoAnts()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xff3366cc));
    const QImage frame = frame_of(f.canvas);
    // With nothing selected the canvas keeps a widget-sized bitmap without set bits, unlike a
    // selection out of view, which leaves a null one. Code reading edgeBitmap() has to cope with
    // both.
    QCOMPARE(f.canvas->edgeBitmap().size(), QSize(200, 150));
    QCOMPARE(count_set(f.canvas->edgeBitmap()), 0);
    // The first and last pixels of the image and the margin beside it keep their plain colours, so
    // no ants were drawn there.
    QCOMPARE(pixel_at(frame, 50, 35), 0xff3366ccu);
    QCOMPARE(pixel_at(frame, 149, 114), 0xff3366ccu);
    QCOMPARE(pixel_at(frame, 49, 35), QColor(Qt::gray).rgb());
}

void TestCanvasOutline::antsColourAndPhase()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xff3366cc));
    select_rect(f.canvas, QRect(20, 10, 30, 25));
    QImage frame = frame_of(f.canvas);
    // Taken once, after the first paint: ticks change the colours along the outline, not its
    // shape.
    const MaskBits outline(f.canvas->edgeBitmap());
    const int start = f.canvas->antsPhase();
    // Eight ticks make one full period of the pattern, so each phase is seen once, whichever one
    // the canvas starts with.
    for (int ticks = 0; ticks < 8; ++ticks) {
        const int p = (start + ticks) % 8;
        int checked = 0;
        for (int y = 0; y < outline.height(); ++y)
            for (int x = 0; x < outline.width(); ++x) {
                const quint32 expected = outline.isSelected(x, y) ? ants_colour(x, y, p) : 0xff3366ccu;
                // The image covers columns 50 to 149 and rows 35 to 114. Unselected pixels outside
                // are background and are skipped; a stray outline pixel there would still be
                // compared and counted.
                if (!outline.isSelected(x, y) && (x < 50 || x >= 150 || y < 35 || y >= 115))
                    continue; // grey margin
                QCOMPARE(pixel_at(frame, x, y), expected);
                ++checked;
            }
        // Proves that the loop looked at each image pixel, 8000 in all, and at no outline pixel in
        // the margin.
        QCOMPARE(checked, 100 * 80);
        f.canvas->wormTimeout();
        frame = frame_of(f.canvas);
    }
    // Eight ticks later the frame is the one of the start.
    QCOMPARE(f.canvas->antsPhase(), start);
}

void TestCanvasOutline::timerTicksAndRepaints()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xff3366cc));
    const auto timers = f.canvas->findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    // Eight steps of 125 ms take the pattern through its period once a second.
    QCOMPARE(timers.first()->interval(), 125);
    QVERIFY(timers.first()->isActive());
    const int phase = f.canvas->antsPhase();
    // Nothing here calls wormTimeout() on this canvas, so a changed phase comes from the running
    // timer. The limit leaves room for sixteen intervals.
    QTRY_VERIFY_WITH_TIMEOUT(f.canvas->antsPhase() != phase, 2000);

    // Without init() a canvas has no timer, yet a tick has to be harmless on it.
    Canvas uninitialised;
    uninitialised.wormTimeout();
    QVERIFY(uninitialised.findChildren<QTimer*>().isEmpty());
}

// Mask and view changes mark the outline for rebuilding; ticks, plain
// repaints, image edits and history steps reuse it. A mask painted without
// the follow-up call shows that a repaint does not rebuild on its own.
void TestCanvasOutline::rebuildOnlyAfterMaskOrViewChange()
{
    CanvasFixture f(QSize(200, 150), filled_image(QSize(100, 80), 0xff3366cc));
    select_rect(f.canvas, QRect(20, 10, 10, 6));
    QVERIFY(f.canvas->isEdgesDirty());
    frame_of(f.canvas);
    // Painting is what rebuilds the outline and clears the flag.
    QVERIFY(!f.canvas->isEdgesDirty());
    QCOMPARE(count_set(f.canvas->edgeBitmap()), 28);

    QPainter painter(&f.canvas->mask());
    painter.fillRect(QRect(60, 40, 5, 5), Qt::color1);
    // The painter has to let go of the mask before the canvas uses it. The mask now holds a second
    // block that the canvas has not been told about.
    painter.end();
    f.canvas->wormTimeout();
    // The snapshot comes before the fill so that undo() and redo() have an image change to step
    // over.
    f.canvas->undoSnapshot();
    f.canvas->image().fill(0xffffffff);
    f.canvas->undo();
    f.canvas->redo();
    frame_of(f.canvas);
    QVERIFY(!f.canvas->isEdgesDirty());
    // Still the count for the first rectangle alone: the old outline was reused.
    QCOMPARE(count_set(f.canvas->edgeBitmap()), 28);

    f.canvas->updateMaskStuff();
    QVERIFY(f.canvas->isEdgesDirty());
    frame_of(f.canvas);
    // The 5 x 5 block adds a ring of 2 * 5 + 2 * 3 = 16. It lies clear of the first rectangle, so
    // the two counts simply add up.
    QCOMPARE(count_set(f.canvas->edgeBitmap()), 28 + 16);

    // Keeps the outline from before the move for the comparison below.
    const QImage before = MaskBits(f.canvas->edgeBitmap()).image();
    f.canvas->translate(3.0, 2.0);
    QVERIFY(f.canvas->isEdgesDirty());
    frame_of(f.canvas);
    // Moving the view by (3, 2) moves the outline the other way, so the pixel now at (x, y) was at
    // (x + 3, y + 2). The copy reaches past the old image, and QImage::copy fills that strip with
    // clear pixels.
    COMPARE_IMAGES(mask_picture(f.canvas->edgeBitmap()),
                   mask_picture(QBitmap::fromImage(before.copy(3, 2, 200, 150))));

    f.canvas->resize(150, 100);
    QVERIFY(f.canvas->isEdgesDirty());
    frame_of(f.canvas);
    // The outline has the widget's size, not the image's, so a resize calls for a new one.
    QCOMPARE(f.canvas->edgeBitmap().size(), QSize(150, 100));

    f.canvas->updateAll();
    QVERIFY(f.canvas->isEdgesDirty());
    f.canvas->clearMask();
    QVERIFY(f.canvas->isEdgesDirty());
    // A paint between the two mask calls, since painting is what clears the flag; the check after
    // invertMask() is then about that call.
    frame_of(f.canvas);
    f.canvas->invertMask();
    QVERIFY(f.canvas->isEdgesDirty());
}

// Supplies main() with the application object that widgets and pixmaps need. The moc include
// follows because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCanvasOutline)
#include "tst_canvas_outline.moc"
