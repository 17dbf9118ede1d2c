/*
 * Drives the three selection tools with synthetic mouse and key events on a shown canvas and
 * compares the resulting mask, pixel by pixel, with a mask worked out independently. A test calls
 * open() first, then pushes a tool, and gives its positions in image coordinates, which
 * widgetPoint() turns into widget pixels through the current view. Expected masks come from plain
 * predicates: rectangles, a winding number for polygons, or rows of characters that also serve as
 * the picture. Both sides of a comparison are black and white pictures, the actual one made by
 * selection(). The canvas and the tools are shared members, renewed around each test function and
 * data row.
 */
#include "canvas.h"
#include "canvasfixture.h"
#include "lassotool.h"
#include "magicwandtool.h"
#include "mainwindow.h"
#include "marqueetool.h"
#include "testutil.h"

#include <QPainter>
#include <QPolygonF>
#include <QStatusBar>
#include <QtTest>

#include <functional>
#include <memory>

// The marquee, lasso and magic wand driven through a real canvas with real
// mouse and key events.
class TestSelectionTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shapes_data();
    void shapes();
    void releasePositionIsNotUsed();
    void farCornerIsClippedToThePicture_data();
    void farCornerIsClippedToThePicture();
    void rubberBands();
    void dragSurvivesTheScrollTool();
    void pointerAndStatus();

    void wandToleranceZero();
    void wandToleranceBoundary();
    void wandToleranceKeys_data();
    void wandToleranceKeys();
    void wandDiagonalLines();
    void wandTransparentEqualsBlack();
    void wandRounding_data();
    void wandRounding();
    void wandCombination();
    void wandIgnoresOtherButtons();

    void undoAndRedoKeepTheSelection();

private:
    Canvas* open(const QImage& image);
    QPoint widgetPoint(const QPointF& imagePoint) const;
    void drag(const QPolygonF& path, Qt::KeyboardModifiers modifiers, const QPointF& release);
    void clickImage(const QPointF& imagePoint, Qt::KeyboardModifiers modifiers = {});
    void selectRect(const QRect& rect);
    void typeKey(char key, int times);
    QImage selection() const;

    // The canvas is handed the tools as raw pointers, so the tools are owned here and have to
    // outlive it. cleanup() destroys the canvas while its tools still exist, and the next init()
    // replaces the tools only after that.
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<MarqueeTool> marquee;
    std::unique_ptr<LassoTool> lasso;
    std::unique_ptr<MagicWandTool> wand;
};

Q_DECLARE_METATYPE(QPolygonF)

namespace {

// How a drag's shape meets the earlier selection. The test data carry it as an int, which needs no
// metatype declaration for this local enum.
enum Combine { Replace, Add, Subtract, Intersect };

// Much smaller than the 512 x 256 canvas: at 1:1 a margin of 236 pixels stays free left and right
// and 113 above and below, so drags can start and end outside the picture.
const QSize imageSize(40, 30);
const QRgb selectedColor = 0xff000000;
const QRgb unselectedColor = 0xffffffff;

// A mask as an ARGB32 picture: black where `selected(x, y)` holds.
QImage mask_picture(const QSize& size, const std::function<bool(int, int)>& selected)
{
    // The new image's contents are undefined until written; the loops set each pixel. The format
    // has to match the one selection() converts to, so that both sides of a comparison hold the
    // same kind of pixel.
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = selected(x, y) ? selectedColor : unselectedColor;
    }
    return picture;
}

// The rectangle may reach past `size`, as the predicate is asked only about pixels of the picture.
// A null rectangle contains no point and gives the picture of an empty mask.
QImage rect_picture(const QSize& size, const QRect& rect)
{
    return mask_picture(size, [&](int x, int y) { return rect.contains(x, y); });
}

// The winding number of the closed polygon around p.
int winding_number(const QPolygonF& polygon, const QPointF& p)
{
    // Counts the edges crossing p's height with p on one particular side of them, +1 for those
    // going down the screen and -1 for those going up. For the rectangle (10, 10) to (25, 18) and
    // p = (10.5, 10.5), the right edge gives side = 14.5 * 8 = 116 and adds 1, the left edge gives
    // side = 4 and adds nothing, so the result is 1.
    int winding = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        // The modulo closes the polygon. Where the last point repeats the first, as in a polygon
        // made from a QRectF, this edge has no length and passes neither height test.
        const QPointF b = polygon[(i + 1) % polygon.size()];
        const double side = (b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y());
        // The interval is half open: an end at exactly p's height counts as above it. Two edges
        // meeting at that height are therefore not both counted where the outline passes through.
        if (a.y() <= p.y()) {
            if (b.y() > p.y() && side > 0)
                ++winding;
        } else if (b.y() <= p.y() && side < 0) {
            --winding;
        }
    }
    return winding;
}

// A non-antialiased fill takes the pixels whose centres lie inside. The shapes
// of the tests keep every edge off the pixel centres.
bool in_shape(const QPolygonF& shape, int x, int y)
{
    // Any non-zero winding is inside, whichever way the outline runs: the lobes of a figure eight
    // have 1 and -1, a loop traced twice has 2. Fewer than three points enclose no area, which is
    // how the data rows express an empty shape.
    return shape.size() >= 3 && winding_number(shape, QPointF(x + 0.5, y + 0.5)) != 0;
}

// A picture whose 8-neighbours all differ by more than 64: the wand at its
// start tolerance selects the clicked pixel alone.
QImage tiles_picture(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Red follows the column and green the row, in steps of 0, 120, 240. Neighbours along a
        // row differ by 120, or by 240 at the wrap from column 2 to column 3, and diagonal
        // neighbours differ in both channels.
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x % 3) * 120, (y % 3) * 120, 60);
    }
    return image;
}

// A picture drawn from rows of characters, one pixel each, through `colors`.
QImage char_picture(const QStringList& rows, const QHash<QChar, QRgb>& colors)
{
    // The first row sets the width, so `rows` must not be empty and no row may be shorter than the
    // first.
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The values are stored as they are in a premultiplied format, so a colour with alpha 0
        // has to be 0 altogether. A character missing from `colors` yields the hash's default of
        // 0, which is transparent black.
        for (int x = 0; x < image.width(); ++x)
            line[x] = colors.value(rows[y][x]);
    }
    return image;
}

// The mask that selects the pixels drawn with `c` in `rows`.
QImage char_mask(const QStringList& rows, QChar c)
{
    // The rows need not be those the picture was drawn from: a test can pass a pattern of its own
    // that marks just the pixels it expects.
    return mask_picture(QSize(int(rows.first().size()), int(rows.size())),
                        [&](int x, int y) { return rows[y][x] == c; });
}

} // namespace

// Qt Test runs this before each test function and again for each data row. The tolerance tests
// count key presses from the start value, so they need a wand that no earlier row has adjusted.
void TestSelectionTools::init()
{
    marquee = std::make_unique<MarqueeTool>();
    lasso = std::make_unique<LassoTool>();
    wand = std::make_unique<MagicWandTool>();
}

void TestSelectionTools::cleanup()
{
    canvas.reset();
}

// A canvas of 512 x 256 widget pixels (so that view arithmetic at zoom 2 is
// exact), shown at 1:1 with the image centred.
Canvas* TestSelectionTools::open(const QImage& image)
{
    canvas = std::make_unique<Canvas>(image);
    canvas->resize(512, 256);
    canvas->init();
    canvas->show();
    // A window that is not exposed in time gives a warning only; the test goes on with the canvas
    // as it is.
    if (!QTest::qWaitForWindowExposed(canvas.get()))
        qWarning("canvas not exposed");
    canvas->resetView();
    return canvas.get();
}

// The inverse of Canvas::widgetToImage(), rounded to whole widget pixels. A view starting at
// (-236, -113) at 1:1 puts image point (10, 10) on widget pixel (246, 123). The view is read anew
// on each call, so a point computed before a zoom no longer names the same image position after
// it.
QPoint TestSelectionTools::widgetPoint(const QPointF& imagePoint) const
{
    const QRectF view = canvas->viewRect();
    return QPoint(qRound((imagePoint.x() - view.x()) * canvas->width() / view.width()),
                  qRound((imagePoint.y() - view.y()) * canvas->height() / view.height()));
}

// Press at the first point, move through the others, release at `release`.
void TestSelectionTools::drag(const QPolygonF& path, Qt::KeyboardModifiers modifiers,
                              const QPointF& release)
{
    QTest::mousePress(canvas.get(), Qt::LeftButton, modifiers, widgetPoint(path.first()));
    // A path of one point sends no move at all and amounts to a click. The release point gets no
    // move of its own either, so a test can release away from the path's end.
    for (int i = 1; i < path.size(); ++i)
        QTest::mouseMove(canvas.get(), widgetPoint(path[i]));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, modifiers, widgetPoint(release));
}

// For the wand a whole coordinate names the pixel itself, since it takes the nearest one; for the
// marquee the same coordinate is the corner between pixels. (4, 4) thus clicks pixel (4, 4), while
// a marquee drag from there starts at that pixel's upper left edge.
void TestSelectionTools::clickImage(const QPointF& imagePoint, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(canvas.get(), Qt::LeftButton, modifiers, widgetPoint(imagePoint));
}

// Replaces the selection with `rect` through the marquee, then puts back the
// tool that was active.
void TestSelectionTools::selectRect(const QRect& rect)
{
    // The active tool is taken off before the marquee goes on, so this also works when the marquee
    // itself is active: it is popped, pushed, popped and pushed back. With no active tool nothing
    // is put back.
    Tool* previous = canvas->tool();
    canvas->popTool();
    canvas->pushTool(marquee.get());
    // QRect::right() and bottom() name the last pixel inside, so the far corner lies one further:
    // QRect(4, 4, 12, 10) is dragged from (4, 4) to (16, 14). Those corners must fall on whole
    // widget pixels, which holds at 1:1; call this before zooming.
    drag(QPolygonF({QPointF(rect.topLeft()), QPointF(rect.right() + 1, rect.bottom() + 1)}), {},
         QPointF(rect.topLeft()));
    canvas->popTool();
    if (previous)
        canvas->pushTool(previous);
}

void TestSelectionTools::typeKey(char key, int times)
{
    // Each press moves the wand's tolerance by one: "[" lowers it and "]" raises it, starting from
    // 64.
    for (int i = 0; i < times; ++i)
        QTest::keyClick(canvas.get(), key);
}

QImage TestSelectionTools::selection() const
{
    // The same format as the expected pictures, so that a comparison can only differ in the
    // pixels.
    return mask_picture(canvas->mask()).convertToFormat(QImage::Format_ARGB32);
}

void TestSelectionTools::shapes_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QRect>("initial");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QPolygonF>("path");
    // The outline the result is computed from, apart from the path the mouse follows: a click or a
    // two-point lasso has a path but an empty shape.
    QTest::addColumn<QPolygonF>("shape");
    QTest::addColumn<int>("combine");

    // Covers x 4 to 15 and y 4 to 13, 120 pixels. The 15 x 8 rectangle used below shares x 10 to
    // 15 and y 10 to 13 with it, 24 pixels, so each way of combining gives another count: replace
    // 120, add 216, subtract 96, intersect 24.
    const QRect initial(4, 4, 12, 10);
    const QPolygonF click({QPointF(8, 8)});
    const QPolygonF rect(QRectF(10, 10, 15, 8));
    // A data column is checked against the exact type streamed into it. That is why no modifier is
    // a typed constant here and a single one is wrapped in Qt::KeyboardModifiers in the rows.
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftControl = Qt::ShiftModifier | Qt::ControlModifier;
    for (const QString tool : {"marquee", "lasso"}) {
        const QByteArray t = tool.toLatin1();
        // A click has an empty shape, and the way of combining decides what that means: replacing
        // with nothing or intersecting with nothing empties the selection, while adding or
        // subtracting nothing leaves it alone.
        QTest::addRow("%s: plain click empties", t.data()) << tool << initial << none << click << QPolygonF() << int(Replace);
        QTest::addRow("%s: shift click", t.data()) << tool << initial << Qt::KeyboardModifiers(Qt::ShiftModifier) << click << QPolygonF() << int(Add);
        QTest::addRow("%s: alt click", t.data()) << tool << initial << Qt::KeyboardModifiers(Qt::AltModifier) << click << QPolygonF() << int(Subtract);
        QTest::addRow("%s: control click keeps the selection", t.data()) << tool << initial << control << click << QPolygonF() << int(Subtract);
        QTest::addRow("%s: shift control click empties", t.data()) << tool << initial << shiftControl << click << QPolygonF() << int(Intersect);
    }

    const QPolygonF downRight({QPointF(10, 10), QPointF(18, 14), QPointF(25, 18)});
    const QPolygonF upLeft({QPointF(25, 18), QPointF(12, 11), QPointF(10, 10)});
    QTest::newRow("marquee: drag down-right replaces") << "marquee" << initial << none << downRight << rect << int(Replace);
    QTest::newRow("marquee: drag up-left, same rectangle") << "marquee" << initial << none << upLeft << rect << int(Replace);
    QTest::newRow("marquee: drag up-right") << "marquee" << initial << none << QPolygonF({QPointF(10, 18), QPointF(25, 10)}) << rect << int(Replace);
    QTest::newRow("marquee: shift adds") << "marquee" << initial << Qt::KeyboardModifiers(Qt::ShiftModifier) << downRight << rect << int(Add);
    QTest::newRow("marquee: alt subtracts") << "marquee" << initial << Qt::KeyboardModifiers(Qt::AltModifier) << upLeft << rect << int(Subtract);
    QTest::newRow("marquee: alt wins over shift") << "marquee" << initial << shiftAlt << downRight << rect << int(Subtract);
    QTest::newRow("marquee: control subtracts") << "marquee" << initial << control << downRight << rect << int(Subtract);
    QTest::newRow("marquee: shift control intersects") << "marquee" << initial << shiftControl << upLeft << rect << int(Intersect);
    // The shape covers x -20 to 13 and y 8 to 59; what it shares with the initial selection is x 4
    // to 13 and y 8 to 13, 60 pixels.
    QTest::newRow("marquee: intersection reaching past the image") << "marquee" << initial << shiftControl
        << QPolygonF({QPointF(-20, 8), QPointF(14, 60)}) << QPolygonF(QRectF(-20, 8, 34, 52)) << int(Intersect);
    // Of the 25 x 25 shape only x 30 to 39 and y 20 to 29 lie in the picture, so 100 pixels are
    // expected.
    QTest::newRow("marquee: drag leaving the image") << "marquee" << initial << none
        << QPolygonF({QPointF(30, 20), QPointF(55, 45)}) << QPolygonF(QRectF(30, 20, 25, 25)) << int(Replace);
    // Only x 0 to 4 and y 0 to 1 fall on the picture. These 10 pixels do not touch the initial
    // selection, which grows to 130.
    QTest::newRow("marquee: drag from outside over the image") << "marquee" << initial << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QPolygonF({QPointF(-20, -10), QPointF(5, 2)}) << QPolygonF(QRectF(-20, -10, 25, 12)) << int(Add);

    // Lasso shapes keep their edges off the pixel centres.
    const QPolygonF triangle({QPointF(2, 2), QPointF(22, 2), QPointF(2, 12)});
    const QPolygonF twoPoints({QPointF(2, 2), QPointF(22, 2)});
    QTest::newRow("lasso: two points select nothing") << "lasso" << initial << none << twoPoints << QPolygonF() << int(Replace);
    QTest::newRow("lasso: shift with two points") << "lasso" << initial << Qt::KeyboardModifiers(Qt::ShiftModifier) << twoPoints << QPolygonF() << int(Add);
    QTest::newRow("lasso: three points, the triangle") << "lasso" << initial << none << triangle << triangle << int(Replace);
    QTest::newRow("lasso: shift adds") << "lasso" << initial << Qt::KeyboardModifiers(Qt::ShiftModifier) << triangle << triangle << int(Add);
    QTest::newRow("lasso: alt subtracts") << "lasso" << initial << Qt::KeyboardModifiers(Qt::AltModifier) << triangle << triangle << int(Subtract);
    QTest::newRow("lasso: alt wins over shift") << "lasso" << initial << shiftAlt << triangle << triangle << int(Subtract);
    QTest::newRow("lasso: control subtracts") << "lasso" << initial << control << triangle << triangle << int(Subtract);
    QTest::newRow("lasso: shift control intersects") << "lasso" << initial << shiftControl << triangle << triangle << int(Intersect);
    QTest::newRow("lasso: intersection with two points empties") << "lasso" << initial << shiftControl << twoPoints << QPolygonF() << int(Intersect);
    // The strokes cross at (16, 9), and the two lobes run in opposite directions. Both are
    // selected only if the windings 1 and -1 count alike.
    const QPolygonF figureEight({QPointF(2, 2), QPointF(30, 16), QPointF(30, 2), QPointF(2, 16)});
    QTest::newRow("lasso: figure eight, both lobes") << "lasso" << initial << none << figureEight << figureEight << int(Replace);
    // Appending the polygon to itself makes the second lap, so every inside pixel has winding 2.
    // An even-odd fill would leave the whole loop out.
    QPolygonF twice({QPointF(6, 4), QPointF(26, 4), QPointF(26, 20), QPointF(6, 20)});
    twice << twice;
    QTest::newRow("lasso: loop traced twice, selected once") << "lasso" << initial << none << twice << twice << int(Replace);
    // The x span of 51 keeps the slanted edges off the pixel centres. With 70 in place of 71 the
    // upper edge would pass through (22.5, 10.5), and whether that pixel belongs to the shape
    // would depend on the fill's tie rule.
    const QPolygonF leaving({QPointF(20, 10), QPointF(71, 20), QPointF(20, 50)});
    QTest::newRow("lasso: drag leaving the image") << "lasso" << initial << none << leaving << leaving << int(Replace);
}

// A drag combines its shape with the selection the canvas had before it.
void TestSelectionTools::shapes()
{
    QFETCH(QString, tool);
    QFETCH(QRect, initial);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QPolygonF, path);
    QFETCH(QPolygonF, shape);
    QFETCH(int, combine);

    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    // The two tool classes are unrelated pointer types to the conditional operator, so one side is
    // cast to the common base and the other converts to it.
    Tool* selected = tool == "marquee" ? static_cast<Tool*>(marquee.get()) : lasso.get();
    canvas->pushTool(selected);
    selectRect(initial);
    // Checks the starting point by itself, so that a failure in the setup is not taken for one in
    // the combination under test.
    COMPARE_IMAGES(selection(), rect_picture(imageSize, initial));

    drag(path, modifiers, path.last());

    const QImage expected = mask_picture(imageSize, [&](int x, int y) {
        const bool before = initial.contains(x, y);
        const bool inShape = in_shape(shape, x, y);
        switch (combine) {
        case Replace:
            return inShape;
        case Add:
            return before || inShape;
        case Intersect:
            return before && inShape;
        default:
            return before && !inShape;
        }
    });
    COMPARE_IMAGES(selection(), expected);
    // The canvas's own answer about emptiness has to agree with the pixels; a null rectangle gives
    // the all-unselected picture to compare with.
    QCOMPARE(canvas->isMaskEmpty(), expected == rect_picture(imageSize, QRect()));
}

// The shape ends at the last move; a release elsewhere adds nothing.
void TestSelectionTools::releasePositionIsNotUsed()
{
    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    canvas->pushTool(marquee.get());
    // From (5, 5) to (15, 12) makes 10 x 7 pixels. Were the release at (30, 25) used, the
    // rectangle would be 25 x 20.
    drag(QPolygonF({QPointF(5, 5), QPointF(15, 12)}), {}, QPointF(30, 25));
    COMPARE_IMAGES(selection(), rect_picture(imageSize, QRect(5, 5, 10, 7)));

    canvas->popTool();
    canvas->pushTool(lasso.get());
    const QPolygonF triangle({QPointF(2, 2), QPointF(22, 2), QPointF(2, 12)});
    drag(triangle, {}, QPointF(30, 28));
    COMPARE_IMAGES(selection(), mask_picture(imageSize, [&](int x, int y) { return in_shape(triangle, x, y); }));
}

void TestSelectionTools::farCornerIsClippedToThePicture_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPoint>("corner"); // widget pixel the drag ends on
    QTest::addColumn<QRect>("selected");
    // The press coordinate is an edge between pixels: dragging right and down from 10 includes
    // column and row 10, whereas dragging left and up from (20, 15) in the next row ends at column
    // 19 and row 14.
    QTest::newRow("far below and right") << QPointF(10, 10) << QPoint(511, 255)
                                         << QRect(QPoint(10, 10), QPoint(39, 29));
    QTest::newRow("far above and left") << QPointF(20, 15) << QPoint(0, 0)
                                        << QRect(QPoint(0, 0), QPoint(19, 14));
}

// Zooming out during a drag takes the end corner billions of pixels away
// (beyond the range of an int): the selection still runs from the press to
// the picture's edges.
void TestSelectionTools::farCornerIsClippedToThePicture()
{
    QFETCH(QPointF, press);
    QFETCH(QPoint, corner);
    QFETCH(QRect, selected);
    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    canvas->pushTool(marquee.get());
    // Pressed while the view is still 1:1. The expected rectangle starts at this image position,
    // so the tool has to keep it through all the zooming that follows.
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, widgetPoint(press));
    // An int ends at 2147483647, so 2.2e9 in both coordinates is past it on either side.
    const auto farEnough = [&] {
        const QPointF p = canvas->widgetToImage(corner);
        return qAbs(p.x()) >= 2.2e9 && qAbs(p.y()) >= 2.2e9;
    };
    // The bound of 80 presses ends the loop if the view stops zooming out; the check after it then
    // reports how far the corner got.
    for (int i = 0; i < 80 && !farEnough(); ++i)
        QTest::keyClick(canvas.get(), Qt::Key_Minus, Qt::ControlModifier);
    const QPointF end = canvas->widgetToImage(corner);
    QVERIFY2(farEnough(),
             qPrintable(QString("the view zooms out only to (%1, %2)").arg(end.x()).arg(end.y())));
    // The end is given as a widget pixel, not an image point. This move sets the shape's far
    // corner, as the release position is not used.
    QTest::mouseMove(canvas.get(), corner);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, corner);
    COMPARE_IMAGES(selection(), rect_picture(imageSize, selected));
}

// During a drag the band shows inverted over the picture, without a fill; the
// lasso shows the path without its closing segment.
void TestSelectionTools::rubberBands()
{
    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    auto isDark = [](QRgb c) { return qGray(c) < 160; };
    // Searches the 3 x 3 pixels around p, so a band drawn one pixel to either side of the edge
    // still counts. p has to lie at least one pixel inside the shot.
    auto anyDarkNear = [&](const QImage& shot, const QPoint& p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isDark(shot.pixel(p.x() + dx, p.y() + dy)))
                    return true;
        return false;
    };

    canvas->pushTool(marquee.get());
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(5, 5)));
    QTest::mouseMove(canvas.get(), widgetPoint(QPointF(25, 20)));
    QImage shot = canvas->grab().toImage();
    // Points halfway or so along the top and right edges must show the band; (15, 12) in the
    // middle must stay light, which a fill would darken.
    QVERIFY(anyDarkNear(shot, widgetPoint(QPointF(15, 5))));
    QVERIFY(anyDarkNear(shot, widgetPoint(QPointF(25, 12))));
    QVERIFY(!isDark(shot.pixel(widgetPoint(QPointF(15, 12)))));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(25, 20)));

    canvas->popTool();
    canvas->pushTool(lasso.get());
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(5, 25)));
    QTest::mouseMove(canvas.get(), widgetPoint(QPointF(35, 25)));
    QTest::mouseMove(canvas.get(), widgetPoint(QPointF(35, 5)));
    shot = canvas->grab().toImage();
    QVERIFY(anyDarkNear(shot, widgetPoint(QPointF(20, 25))));
    QVERIFY(anyDarkNear(shot, widgetPoint(QPointF(35, 15))));
    // (20, 15) is the middle of the line from (35, 5) back to (5, 25), the segment that would
    // close the path.
    QVERIFY(!anyDarkNear(shot, widgetPoint(QPointF(20, 15))));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(35, 5)));
}

// Holding the space bar lays the scroll tool over the marquee in mid-drag; the
// drag goes on when the marquee is back on top.
void TestSelectionTools::dragSurvivesTheScrollTool()
{
    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    canvas->pushTool(marquee.get());
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(4, 4)));
    QTest::mouseMove(canvas.get(), widgetPoint(QPointF(10, 10)));
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    // The scroll tool has to be on top here, otherwise the rest of the test would pass without any
    // interruption of the drag.
    QVERIFY(canvas->tool() != marquee.get());
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    QCOMPARE(canvas->tool(), marquee.get());
    QTest::mouseMove(canvas.get(), widgetPoint(QPointF(20, 16)));
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, widgetPoint(QPointF(20, 16)));
    // From the press at (4, 4), before the interruption, to the last move at (20, 16), after it.
    COMPARE_IMAGES(selection(), rect_picture(imageSize, QRect(4, 4, 16, 12)));
}

void TestSelectionTools::pointerAndStatus()
{
    MainWindow window;
    QImage white(imageSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(0xffffffff);
    open(white);
    const QString shapeHint = "Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects";
    const QList<QPair<Tool*, QString>> tools = {
        {marquee.get(), shapeHint},
        {lasso.get(), shapeHint},
        {wand.get(), "Shift adds, Ctrl or Alt subtracts, Shift+Ctrl intersects; [ ] tolerance"},
    };
    for (const auto& [tool, hint] : tools) {
        // The canvas is not the window's own: the tool reaches the status bar through its host, so
        // the host is set before the tool is pushed.
        tool->setHost(&window);
        const int depth = canvas->cursorDepth();
        canvas->pushTool(tool);
        // Pushing a tool adds exactly one cursor and popping it removes that one. A tool that left
        // its cursor behind would show in the depth after popTool(), as would a hint left in the
        // status bar.
        QCOMPARE(canvas->cursorDepth(), depth + 1);
        QCOMPARE(canvas->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(window.statusBar()->currentMessage(), hint);
        canvas->popTool();
        QCOMPARE(canvas->cursorDepth(), depth);
        QCOMPARE(window.statusBar()->currentMessage(), QString());
    }
}

// Tolerance 0: the 8-connected pixels of exactly the seed's red, green and
// blue; a difference of 1 in one channel stops the region. 'A' has the colour
// of 'a' but touches it only through other colours.
void TestSelectionTools::wandToleranceZero()
{
    const QStringList rows = {
        "aaaab.....",
        "a..ab.AA..",
        "a..ac..A..",
        "aaaa....A.",
        ".....c...A",
    };
    // 'b' has one more green than 'a' and 'c' one less red, the smallest steps that have to stop
    // the region.
    const QHash<QChar, QRgb> colors = {
        {'a', 0xff5080c0}, {'A', 0xff5080c0}, {'b', 0xff5081c0}, {'c', 0xff4f80c0}, {'.', 0xffffffff}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    // The tolerance reaches 0 after 64 presses; the other 36 check that it stays there and does
    // not go negative.
    typeKey('[', 100);
    clickImage(QPointF(0, 0));
    COMPARE_IMAGES(selection(), char_mask(rows, 'a'));
    clickImage(QPointF(9, 4));
    COMPARE_IMAGES(selection(), char_mask(rows, 'A'));
}

// At the start tolerance 64, distance 64 is taken and 65 in one channel is
// not, even with a match beyond it.
void TestSelectionTools::wandToleranceBoundary()
{
    const QStringList rows = {
        "sdsfs.",
        "......",
    };
    // d: 30 more red and 34 more blue than s; f: 65 more green.
    const QHash<QChar, QRgb> colors = {
        {'s', 0xff405060}, {'d', 0xff5e5082}, {'f', 0xff409160}, {'.', 0xffffffff}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    clickImage(QPointF(0, 0));
    const QStringList expected = {
        "xxx...",
        "......",
    };
    COMPARE_IMAGES(selection(), char_mask(expected, 'x'));
}

void TestSelectionTools::wandToleranceKeys_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("selectsAll");
    // 64 + 700 = 764 is one short of the distance from black to white, 3 * 255 = 765; one press
    // more reaches it.
    QTest::newRow("up to 764 is not enough") << 700 << false;
    QTest::newRow("up to 765 selects all") << 701 << true;
    QTest::newRow("beyond 765 still selects all") << 800 << true;
}

// "]" has no ceiling, and from 765 on black reaches white.
void TestSelectionTools::wandToleranceKeys()
{
    QFETCH(int, presses);
    QFETCH(bool, selectsAll);
    const QStringList rows = {
        "kw.k",
        "wkkw",
    };
    const QHash<QChar, QRgb> colors = {{'k', 0xff000000}, {'w', 0xffffffff}, {'.', 0xff808080}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    typeKey(']', presses);
    clickImage(QPointF(0, 0));
    const QImage all = mask_picture(QSize(4, 2), [](int, int) { return true; });
    QCOMPARE(selection() == all, selectsAll);
    // Grey is at distance 3 * 128 = 384 from black, so at 764 it is taken along with the black
    // pixels and only white is left out.
    if (!selectsAll)
        COMPARE_IMAGES(selection(), mask_picture(QSize(4, 2), [&](int x, int y) { return rows[y][x] != 'w'; }));
}

// A one-pixel diagonal line is 8-connected and selected whole; a region
// passes diagonally between the pixels of such a line.
void TestSelectionTools::wandDiagonalLines()
{
    const QStringList rows = {
        "l.....",
        ".l....",
        "..l...",
        "...l..",
        "....l.",
    };
    const QHash<QChar, QRgb> colors = {{'l', 0xff000000}, {'.', 0xffffffff}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    clickImage(QPointF(4, 4));
    COMPARE_IMAGES(selection(), char_mask(rows, 'l'));
    // The white parts on both sides of the line are joined through diagonal steps such as (1, 0)
    // to (0, 1), which passes between the line's pixels (0, 0) and (1, 1).
    clickImage(QPointF(5, 0));
    COMPARE_IMAGES(selection(), char_mask(rows, '.'));
}

// Pixels are compared as stored, alpha ignored: transparent is black.
void TestSelectionTools::wandTransparentEqualsBlack()
{
    const QStringList rows = {
        "kkttw",
        "kttww",
    };
    const QHash<QChar, QRgb> colors = {{'k', 0xff000000}, {'t', 0x00000000}, {'w', 0xffffffff}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    // Brings the tolerance from 64 to exactly 0, so the transparent pixels are selected only if
    // they count as equal to black, not merely close.
    typeKey('[', 64);
    clickImage(QPointF(0, 0));
    COMPARE_IMAGES(selection(), mask_picture(QSize(5, 2), [&](int x, int y) { return rows[y][x] != 'w'; }));
}

void TestSelectionTools::wandRounding_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QPoint>("pixel");
    const int w = imageSize.width();
    const int h = imageSize.height();
    // Marks a click that hits no pixel, after which the earlier selection is expected unchanged.
    const QPoint outside(-1, -1);
    // At zoom 5 one widget pixel is a fifth of an image pixel, and such positions are not exact in
    // binary. Halves need an exact position to test the tie, so those rows use zoom 2, where a
    // widget pixel is 0.5.
    QTest::newRow("(-0.4, 3.2) is (0, 3)") << 5.0 << QPointF(-0.4, 3.2) << false << QPoint(0, 3);
    QTest::newRow("(2.5, 1.5) is (3, 2)") << 2.0 << QPointF(2.5, 1.5) << true << QPoint(3, 2);
    QTest::newRow("(-0.5, 0) is (0, 0)") << 2.0 << QPointF(-0.5, 0) << true << QPoint(0, 0);
    QTest::newRow("(width - 1.5, 0) is the last column") << 2.0 << QPointF(w - 1.5, 0) << true << QPoint(w - 1, 0);
    QTest::newRow("(width - 0.5, 0) is outside") << 2.0 << QPointF(w - 0.5, 0) << true << outside;
    QTest::newRow("(0, height - 0.5) is outside") << 2.0 << QPointF(0, h - 0.5) << true << outside;
    QTest::newRow("(-0.6, 0) is outside") << 5.0 << QPointF(-0.6, 0) << false << outside;
}

// The click takes the nearest pixel, halves rounded up. A plain click outside
// the image leaves the selection as it was.
void TestSelectionTools::wandRounding()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, position);
    QFETCH(bool, exact);
    QFETCH(QPoint, pixel);
    open(tiles_picture(imageSize));
    canvas->pushTool(wand.get());
    const QRect initial(10, 10, 5, 5);
    // Done before the zoom, while the rectangle's corners map to whole widget pixels at 1:1.
    selectRect(initial);
    canvas->zoom(zoom);

    const QPoint at = widgetPoint(position);
    const QPointF reached = canvas->widgetToImage(at);
    // Confirms that the rounded widget pixel stands for the intended position before the click
    // relies on it. The 0.05 allowed for inexact rows is a quarter of the 0.2 step at zoom 5, so a
    // neighbouring widget pixel would fail.
    if (exact)
        QCOMPARE(reached, position);
    else
        QVERIFY2(qAbs(reached.x() - position.x()) < 0.05 && qAbs(reached.y() - position.y()) < 0.05,
                 qPrintable(QString("reached (%1, %2)").arg(reached.x()).arg(reached.y())));
    QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, at);

    const QRect expected = pixel == QPoint(-1, -1) ? initial : QRect(pixel, QSize(1, 1));
    COMPARE_IMAGES(selection(), rect_picture(imageSize, expected));
}

// Plain click replaces, Shift adds, Alt and Shift+Alt remove.
void TestSelectionTools::wandCombination()
{
    const QStringList rows = {
        "aa..bb",
        "aa..bb",
        "......",
        "cc..dd",
    };
    const QHash<QChar, QRgb> colors = {
        {'a', 0xffff0000}, {'b', 0xff00ff00}, {'c', 0xff0000ff}, {'d', 0xff000000}, {'.', 0xffffffff}};
    open(char_picture(rows, colors));
    canvas->pushTool(wand.get());
    auto selecting = [&](const QString& letters) {
        return mask_picture(QSize(6, 4), [&](int x, int y) { return letters.contains(rows[y][x]); });
    };

    // The clicks build on each other: each expected set of letters is the previous one changed by
    // a single click, so the order matters.
    clickImage(QPointF(0, 0));
    COMPARE_IMAGES(selection(), selecting("a"));
    clickImage(QPointF(4, 1), Qt::ShiftModifier);
    COMPARE_IMAGES(selection(), selecting("ab"));
    clickImage(QPointF(0, 3), Qt::ShiftModifier);
    COMPARE_IMAGES(selection(), selecting("abc"));
    clickImage(QPointF(1, 1), Qt::AltModifier);
    COMPARE_IMAGES(selection(), selecting("bc"));
    clickImage(QPointF(5, 0), Qt::ShiftModifier | Qt::AltModifier);
    COMPARE_IMAGES(selection(), selecting("c"));
    clickImage(QPointF(5, 3));
    COMPARE_IMAGES(selection(), selecting("d"));
    // Two additions follow without a check between them: 'a' and the white cross join 'd', which
    // the Ctrl click then takes away again.
    clickImage(QPointF(0, 0), Qt::ShiftModifier);
    clickImage(QPointF(2, 2), Qt::ShiftModifier);
    COMPARE_IMAGES(selection(), selecting("ad."));
    clickImage(QPointF(5, 3), Qt::ControlModifier);
    COMPARE_IMAGES(selection(), selecting("a."));
    // The white cross meets "a." in the white alone.
    clickImage(QPointF(3, 0), Qt::ShiftModifier | Qt::ControlModifier);
    COMPARE_IMAGES(selection(), selecting("."));
    // A region outside the selection leaves nothing.
    clickImage(QPointF(4, 0), Qt::ShiftModifier | Qt::ControlModifier);
    COMPARE_IMAGES(selection(), selecting(""));
}

void TestSelectionTools::wandIgnoresOtherButtons()
{
    open(tiles_picture(imageSize));
    canvas->pushTool(wand.get());
    selectRect(QRect(3, 3, 4, 4));
    // (20, 20) lies outside the selection. A click handled like the left button's would leave that
    // pixel alone selected, so any reaction shows.
    QTest::mouseClick(canvas.get(), Qt::RightButton, {}, widgetPoint(QPointF(20, 20)));
    QTest::mouseClick(canvas.get(), Qt::MiddleButton, {}, widgetPoint(QPointF(20, 20)));
    COMPARE_IMAGES(selection(), rect_picture(imageSize, QRect(3, 3, 4, 4)));
}

// The history holds the image only.
void TestSelectionTools::undoAndRedoKeepTheSelection()
{
    open(tiles_picture(imageSize));
    canvas->pushTool(wand.get());
    // Taken before the painting, so the history holds the picture without the block and undo has
    // an image change to take back.
    canvas->undoSnapshot();
    {
        // The inner block ends the painter's life, and with it the painting on the canvas's image,
        // before the canvas is used again.
        QPainter painter(&canvas->image());
        painter.fillRect(QRect(20, 0, 20, 30), QColor(0xff405060));
    }
    selectRect(QRect(2, 3, 10, 8));
    // The painted block is one colour, so the wand takes all of its 20 x 30 pixels. It stops at
    // column 20, because the tiles of column 19 are at least 56 + 40 + 36 = 132 away from the
    // block's colour.
    clickImage(QPointF(30, 20), Qt::ShiftModifier);
    const QImage selected = selection();
    COMPARE_IMAGES(selected, mask_picture(imageSize, [](int x, int y) {
                       return x >= 20 || QRect(2, 3, 10, 8).contains(x, y);
                   }));

    canvas->undo();
    COMPARE_IMAGES(selection(), selected);
    // A second undo goes past the one snapshot taken here. Had the marquee drag or the wand click
    // entered the history, one of the undos would change the mask.
    canvas->undo();
    COMPARE_IMAGES(selection(), selected);
    canvas->redo();
    COMPARE_IMAGES(selection(), selected);
}

QTEST_MAIN(TestSelectionTools)
#include "tst_tools_selection.moc"
