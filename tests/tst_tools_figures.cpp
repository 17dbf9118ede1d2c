#include "canvas.h"
#include "canvasdrag.h"
#include "canvasfixture.h"
#include "document.h"
#include "ellipsetool.h"
#include "gradienttool.h"
#include "linetool.h"
#include "mainwindow.h"
#include "paintintiles.h"
#include "rectangletool.h"
#include "selectrect.h"
#include "testutil.h"
#include "paintfixture.h"

#include <QtTest>

#include <cmath>
#include <optional>
#include <set>

using canvasdrag::changed_pixels;
using canvasdrag::drag;

namespace {

// The picture is 800 x 600 white; the fixture's canvas is larger, so the
// view shows it at 1:1 with a border.
const QRgb white = 0xffffffff;
const QColor ink(20, 60, 200);
const QColor paper(250, 200, 0);

// The distance from pixel centre p to the segment a-b (pixel centres).
double segment_distance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF e = p - (a + t * d);
    return std::hypot(e.x(), e.y());
}

// The projection of p on a-b in units of its length, and the distance from
// the line through them.
void line_position(const QPointF& p, const QPointF& a, const QPointF& b, double* t, double* across)
{
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    *t = QPointF::dotProduct(p - a, d) / (length * length);
    *across = std::abs(d.x() * (p.y() - a.y()) - d.y() * (p.x() - a.x())) / length;
}

bool is_white(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == white;
}

} // namespace

// The figure tools: line, rectangle, ellipse and gradient, checked against
// their geometry through real drags on a canvas.
class TestFigureTools : public QObject
{
    Q_OBJECT

private slots:
    void lineCoversSegment_data();
    void lineCoversSegment();
    void lineSnapsTo15Degrees();
    void antialiasedLineHasSoftEdges();
    void rectangleEdgesOnCorners_data();
    void rectangleEdgesOnCorners();
    void shiftSquaresAltCentres_data();
    void shiftSquaresAltCentres();
    void outlineAndFillUsesBothColours();
    void ellipseOutlineOnItsCurve_data();
    void ellipseOutlineOnItsCurve();
    void filledEllipseArea_data();
    void filledEllipseArea();
    void gradientEndsAndMiddle_data();
    void gradientEndsAndMiddle();
    void gradientToTransparent();
    void previewIsTheViewsOnly_data();
    void previewIsTheViewsOnly();
    void escapeCancels_data();
    void escapeCancels();
    void rightButtonDrawsSecondColour_data();
    void rightButtonDrawsSecondColour();
    void selectionAndUndoRedo_data();
    void selectionAndUndoRedo();
    void commitSavesOnlyTouchedTiles();
    void commitInTilesIsTheWholeFigure_data();
    void commitInTilesIsTheWholeFigure();
};


void TestFigureTools::lineCoversSegment_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("round");
    QTest::newRow("horizontal, 1 px") << QPoint(100, 100) << QPoint(300, 100) << 1 << true;
    QTest::newRow("diagonal, 1 px") << QPoint(100, 100) << QPoint(300, 300) << 1 << true;
    QTest::newRow("slope 1/3, 1 px") << QPoint(50, 400) << QPoint(350, 300) << 1 << true;
    QTest::newRow("steep, 3 px") << QPoint(400, 50) << QPoint(430, 500) << 3 << true;
    QTest::newRow("shallow, 6 px") << QPoint(20, 200) << QPoint(700, 260) << 6 << true;
    QTest::newRow("backwards, 9 px flat") << QPoint(600, 500) << QPoint(200, 380) << 9 << false;
    QTest::newRow("a dot, 5 px") << QPoint(250, 250) << QPoint(250, 250) << 5 << true;
}

// A hard line covers both ends and every pixel whose centre is within half
// the width of the segment (flat caps: of the segment's span), and none
// further than half the width plus one.
void TestFigureTools::lineCoversSegment()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(int, width);
    QFETCH(bool, round);
    PaintFixture<LineTool> figure(ink, paper);
    figure.tool()->setWidth(width);
    figure.tool()->setRoundCaps(round);
    const QImage before = figure.canvas()->image().copy();
    drag(figure.canvas(), {a, (a + b) / 2, b});
    const QImage& after = figure.canvas()->image();
    QVERIFY(!is_white(after, a.x(), a.y()));
    QVERIFY(!is_white(after, b.x(), b.y()));
    const double half = width / 2.0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QPointF p(x, y);
            const bool painted = !is_white(after, x, y);
            if (painted) {
                QVERIFY2(after.pixel(x, y) == ink.rgb(), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
                QVERIFY2(segment_distance(p, a, b) <= half + 1, qPrintable(QString("(%1, %2) too far").arg(x).arg(y)));
            }
            bool within = segment_distance(p, a, b) < half - 0.01;
            if (!round && a != b) {
                double t = 0;
                double across = 0;
                line_position(p, a, b, &t, &across);
                within = t > 0.01 && t < 0.99 && across < half - 0.01;
            }
            if (within)
                QVERIFY2(painted, qPrintable(QString("(%1, %2) missed").arg(x).arg(y)));
        }
    }
    QCOMPARE(figure.canvas()->undoCount(), 2);
    figure.canvas()->undo();
    COMPARE_IMAGES(figure.canvas()->image(), before);
}

// With Shift the end moves to the nearest 15° ray, at the same distance.
void TestFigureTools::lineSnapsTo15Degrees()
{
    PaintFixture<LineTool> figure(ink, paper);
    const QPoint a(100, 300);
    const QPoint b(400, 190); // about 20° above the horizontal
    drag(figure.canvas(), {a, b}, Qt::LeftButton, Qt::ShiftModifier);
    const double length = std::hypot(300.0, 110.0);
    const double angle = -15 * M_PI / 180;
    const QPoint snapped(a.x() + int(std::floor(length * std::cos(angle) + 0.5)),
                         a.y() + int(std::floor(length * std::sin(angle) + 0.5)));
    const QImage& after = figure.canvas()->image();
    QVERIFY(!is_white(after, snapped.x(), snapped.y()));
    QVERIFY(is_white(after, b.x(), b.y()));
    // Every painted pixel lies on the snapped line.
    for (const QPoint& p : changed_pixels(QImage(after.size(), after.format()), after))
        if (!is_white(after, p.x(), p.y()))
            QVERIFY(segment_distance(p, a, snapped) <= 1.5);
}

// Antialiasing on gives edge pixels between the line's colour and white; off,
// there are only the two.
void TestFigureTools::antialiasedLineHasSoftEdges()
{
    for (const bool antialiased : {false, true}) {
        PaintFixture<LineTool> figure(ink, paper);
        figure.tool()->setWidth(4);
        figure.tool()->setAntialiased(antialiased);
        drag(figure.canvas(), {QPoint(50, 50), QPoint(500, 210)});
        const QImage& after = figure.canvas()->image();
        std::set<QRgb> colours;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 600; ++x)
                colours.insert(after.pixel(x, y));
        if (antialiased)
            QVERIFY(colours.size() > 10);
        else
            QCOMPARE(colours.size(), size_t(2));
    }
}

void TestFigureTools::rectangleEdgesOnCorners_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<int>("width");
    QTest::newRow("down right, 1 px") << QPoint(100, 120) << QPoint(400, 300) << 1;
    QTest::newRow("up left, 4 px") << QPoint(500, 400) << QPoint(210, 111) << 4;
    QTest::newRow("thin, 3 px") << QPoint(300, 100) << QPoint(302, 350) << 3;
}

// The outline's outer edge passes through both corners of the drag; a pixel
// is painted exactly when it lies in the box within `width` of its edge.
void TestFigureTools::rectangleEdgesOnCorners()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(int, width);
    PaintFixture<RectangleTool> figure(ink, paper);
    figure.tool()->setWidth(width);
    drag(figure.canvas(), {a, b});
    const QRect box(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    const QImage& after = figure.canvas()->image();
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const int inward = std::min({x - box.left(), box.right() - x, y - box.top(), box.bottom() - y});
            const bool expected = box.contains(x, y) && inward < width;
            QVERIFY2(!is_white(after, x, y) == expected, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
        }
}

void TestFigureTools::shiftSquaresAltCentres_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QRect>("box");
    const QPoint a(300, 300);
    // The drag goes 120 right and 60 up.
    QTest::newRow("plain") << int(Qt::NoModifier) << QRect(QPoint(300, 240), QPoint(420, 300));
    QTest::newRow("shift: a square") << int(Qt::ShiftModifier) << QRect(QPoint(300, 180), QPoint(420, 300));
    QTest::newRow("alt: from the centre") << int(Qt::AltModifier) << QRect(QPoint(180, 240), QPoint(420, 360));
    QTest::newRow("both") << int(Qt::ShiftModifier | Qt::AltModifier) << QRect(QPoint(180, 180), QPoint(420, 420));
}

// Filled, so the painted pixels are the box itself.
void TestFigureTools::shiftSquaresAltCentres()
{
    QFETCH(int, modifiers);
    QFETCH(QRect, box);
    for (const bool ellipse : {false, true}) {
        std::optional<PaintFixture<RectangleTool>> rectangle;
        std::optional<PaintFixture<EllipseTool>> oval;
        Canvas* canvas = nullptr;
        if (ellipse) {
            oval.emplace(ink, paper);
            oval->tool()->setStyle(ShapeTool::Style::Filled);
            canvas = oval->canvas();
        } else {
            rectangle.emplace(ink, paper);
            rectangle->tool()->setStyle(ShapeTool::Style::Filled);
            canvas = rectangle->canvas();
        }
        const QImage before = canvas->image().copy();
        drag(canvas, {QPoint(300, 300), QPoint(360, 280), QPoint(420, 240)}, Qt::LeftButton,
             Qt::KeyboardModifiers(modifiers));
        QRect painted;
        for (const QPoint& p : changed_pixels(before, canvas->image()))
            painted |= QRect(p, QSize(1, 1));
        QCOMPARE(painted, box);
        if (!ellipse)
            QCOMPARE(int(changed_pixels(before, canvas->image()).size()), box.width() * box.height());
    }
}

// Outline in the drawing colour, the inside in the second colour.
void TestFigureTools::outlineAndFillUsesBothColours()
{
    PaintFixture<RectangleTool> figure(ink, paper);
    figure.tool()->setStyle(ShapeTool::Style::OutlineAndFill);
    figure.tool()->setWidth(2);
    drag(figure.canvas(), {QPoint(100, 100), QPoint(200, 150)});
    const QImage& after = figure.canvas()->image();
    QCOMPARE(after.pixel(100, 100), ink.rgb());
    QCOMPARE(after.pixel(101, 125), ink.rgb());
    QCOMPARE(after.pixel(102, 125), paper.rgb());
    QCOMPARE(after.pixel(150, 125), paper.rgb());
    QCOMPARE(after.pixel(200, 150), ink.rgb());
    QCOMPARE(after.pixel(201, 150), white);
}

void TestFigureTools::ellipseOutlineOnItsCurve_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::newRow("wide") << QPoint(100, 200) << QPoint(600, 400);
    QTest::newRow("tall, odd") << QPoint(300, 20) << QPoint(371, 571);
    QTest::newRow("small circle") << QPoint(50, 50) << QPoint(60, 60);
}

// Every painted pixel of a 1 px outline lies within a pixel of the ellipse
// through the middle of the outline inscribed in the drag's box, and the
// outline has no gap.
void TestFigureTools::ellipseOutlineOnItsCurve()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    PaintFixture<EllipseTool> figure(ink, paper);
    const QImage before = figure.canvas()->image().copy();
    drag(figure.canvas(), {a, b});
    const QImage& after = figure.canvas()->image();
    // In pixel-centre coordinates the box reaches half a pixel beyond the
    // corners; the outline's middle lies half a pixel inside the box.
    const double cx = (a.x() + b.x()) / 2.0;
    const double cy = (a.y() + b.y()) / 2.0;
    const double ra = std::abs(b.x() - a.x()) / 2.0;
    const double rb = std::abs(b.y() - a.y()) / 2.0;
    const std::vector<QPoint> painted = changed_pixels(before, after);
    QVERIFY(!painted.empty());
    for (const QPoint& p : painted) {
        const double x = p.x() - cx;
        const double y = p.y() - cy;
        const double f = x * x / (ra * ra) + y * y / (rb * rb) - 1;
        const double gradient = 2 * std::hypot(x / (ra * ra), y / (rb * rb));
        QVERIFY2(std::abs(f) / gradient <= 1.0, qPrintable(QString("(%1, %2)").arg(p.x()).arg(p.y())));
    }
    for (int i = 0; i < 720; ++i) {
        const double angle = i * M_PI / 360;
        const int x = int(std::floor(cx + ra * std::cos(angle) + 0.5));
        const int y = int(std::floor(cy + rb * std::sin(angle) + 0.5));
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                near = near || !is_white(after, x + dx, y + dy);
        QVERIFY2(near, qPrintable(QString("gap at (%1, %2)").arg(x).arg(y)));
    }
}

void TestFigureTools::filledEllipseArea_data()
{
    QTest::addColumn<QSize>("box");
    QTest::newRow("301 x 201") << QSize(301, 201);
    QTest::newRow("120 x 500") << QSize(120, 500);
    QTest::newRow("circle 64") << QSize(64, 64);
}

// A filled ellipse covers πab pixels within 1 %.
void TestFigureTools::filledEllipseArea()
{
    QFETCH(QSize, box);
    PaintFixture<EllipseTool> figure(ink, paper);
    figure.tool()->setStyle(ShapeTool::Style::Filled);
    const QImage before = figure.canvas()->image().copy();
    const QPoint a(40, 40);
    drag(figure.canvas(), {a, a + QPoint(box.width() - 1, box.height() - 1)});
    const double area = double(changed_pixels(before, figure.canvas()->image()).size());
    const double expected = M_PI * box.width() / 2.0 * box.height() / 2.0;
    QVERIFY2(std::abs(area - expected) <= 0.01 * expected, qPrintable(QString("%1 vs %2").arg(area).arg(expected)));
}

void TestFigureTools::gradientEndsAndMiddle_data()
{
    QTest::addColumn<bool>("radial");
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::newRow("linear, horizontal") << false << QPoint(100, 300) << QPoint(500, 300);
    QTest::newRow("linear, diagonal") << false << QPoint(600, 500) << QPoint(200, 100);
    QTest::newRow("radial") << true << QPoint(400, 300) << QPoint(400, 100);
}

// The start pixel has the drawing colour, the end pixel and beyond the
// second, the middle their average within a level.
void TestFigureTools::gradientEndsAndMiddle()
{
    QFETCH(bool, radial);
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    PaintFixture<GradientTool> figure(ink, paper);
    figure.tool()->setShape(radial ? GradientShape::Radial : GradientShape::Linear);
    drag(figure.canvas(), {a, b});
    const QImage& after = figure.canvas()->image();
    QCOMPARE(after.pixel(a), ink.rgb());
    QCOMPARE(after.pixel(b), paper.rgb());
    const QPoint beyond = b + (b - a) / 4;
    QCOMPARE(after.pixel(beyond), paper.rgb());
    const QColor middle = after.pixelColor((a + b) / 2);
    QVERIFY(std::abs(middle.red() - (ink.red() + paper.red()) / 2.0) <= 1);
    QVERIFY(std::abs(middle.green() - (ink.green() + paper.green()) / 2.0) <= 1);
    QVERIFY(std::abs(middle.blue() - (ink.blue() + paper.blue()) / 2.0) <= 1);
    if (!radial) {
        // Lines square to the drag share one colour.
        const QPoint along = (a + b) / 2;
        const QPoint across(-(b - a).y() / 8, (b - a).x() / 8);
        QCOMPARE(after.pixel(along + across), after.pixel(along));
    }
    QCOMPARE(figure.canvas()->undoCount(), 2);
}

// To transparent: the start is the colour, the end leaves the picture as it
// was, the middle is half the colour over it.
void TestFigureTools::gradientToTransparent()
{
    PaintFixture<GradientTool> figure(ink, paper);
    figure.tool()->setEndsTransparent(true);
    drag(figure.canvas(), {QPoint(100, 100), QPoint(300, 100)});
    const QImage& after = figure.canvas()->image();
    QCOMPARE(after.pixel(100, 100), ink.rgb());
    QCOMPARE(after.pixel(300, 100), white);
    const QColor middle = after.pixelColor(200, 100);
    QVERIFY(std::abs(middle.red() - (ink.red() + 255) / 2.0) <= 1);
    QVERIFY(std::abs(middle.blue() - (ink.blue() + 255) / 2.0) <= 1);
    QCOMPARE(middle.alpha(), 255);
}

void TestFigureTools::previewIsTheViewsOnly_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("line") << "line";
    QTest::newRow("rectangle") << "rectangle";
    QTest::newRow("ellipse") << "ellipse";
    QTest::newRow("gradient") << "gradient";
}

namespace {

// Presses over `a` and moves to `b` with `tool`'s canvas; returns the canvas.
struct AnyFigure
{
    explicit AnyFigure(const QString& name)
    {
        if (name == "line")
            line.emplace(ink, paper);
        else if (name == "rectangle")
            rectangle.emplace(ink, paper);
        else if (name == "ellipse")
            ellipse.emplace(ink, paper);
        else
            gradient.emplace(ink, paper);
        if (rectangle)
            rectangle->tool()->setStyle(ShapeTool::Style::Filled);
        if (ellipse)
            ellipse->tool()->setStyle(ShapeTool::Style::Filled);
        if (line)
            line->tool()->setWidth(9);
    }
    Canvas* canvas() const
    {
        return line ? line->canvas() : rectangle ? rectangle->canvas() : ellipse ? ellipse->canvas() : gradient->canvas();
    }
    std::optional<PaintFixture<LineTool>> line;
    std::optional<PaintFixture<RectangleTool>> rectangle;
    std::optional<PaintFixture<EllipseTool>> ellipse;
    std::optional<PaintFixture<GradientTool>> gradient;
};

} // namespace

// While dragging, the view shows the figure and the picture is untouched; the
// release writes it as one step.
void TestFigureTools::previewIsTheViewsOnly()
{
    QFETCH(QString, tool);
    AnyFigure figure(tool);
    Canvas* canvas = figure.canvas();
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();
    const QPoint a(100, 100);
    const QPoint b(300, 300);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasdrag::over(canvas, a));
    canvasdrag::move(canvas, canvasdrag::over(canvas, b), Qt::LeftButton);
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undos);
    const QImage shown = canvas->grab().toImage();
    const QPoint middle = canvasdrag::over(canvas, (a + b) / 2);
    QVERIFY(shown.pixel(middle) != white);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasdrag::over(canvas, b));
    QCOMPARE(canvas->undoCount(), undos + 1);
    QCOMPARE(canvas->image().pixel((a + b) / 2), shown.pixel(middle));
}

void TestFigureTools::escapeCancels_data()
{
    previewIsTheViewsOnly_data();
}

// Escape while dragging drops the figure: nothing is written at the release,
// no step is made, and the next drag works.
void TestFigureTools::escapeCancels()
{
    QFETCH(QString, tool);
    AnyFigure figure(tool);
    Canvas* canvas = figure.canvas();
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, canvasdrag::over(canvas, QPoint(100, 100)));
    canvasdrag::move(canvas, canvasdrag::over(canvas, QPoint(300, 300)), Qt::LeftButton);
    QTest::keyClick(canvas, Qt::Key_Escape);
    QVERIFY(canvas->grab().toImage().pixel(canvasdrag::over(canvas, QPoint(200, 200))) == white);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, canvasdrag::over(canvas, QPoint(300, 300)));
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->undoCount(), undos);
    drag(canvas, {QPoint(100, 100), QPoint(300, 300)});
    QCOMPARE(canvas->undoCount(), undos + 1);
}

void TestFigureTools::rightButtonDrawsSecondColour_data()
{
    previewIsTheViewsOnly_data();
}

// The right button draws in the second colour (a gradient starts with it).
void TestFigureTools::rightButtonDrawsSecondColour()
{
    QFETCH(QString, tool);
    AnyFigure figure(tool);
    Canvas* canvas = figure.canvas();
    drag(canvas, {QPoint(100, 100), QPoint(300, 300)}, Qt::RightButton);
    if (tool == "gradient") {
        QCOMPARE(canvas->image().pixel(100, 100), paper.rgb());
        QCOMPARE(canvas->image().pixel(300, 300), ink.rgb());
    } else {
        QCOMPARE(canvas->image().pixel(200, 200), paper.rgb());
    }
    QCOMPARE(canvas->undoCount(), 2);
}

void TestFigureTools::selectionAndUndoRedo_data()
{
    previewIsTheViewsOnly_data();
}

// Only the selection changes; undo brings the picture back, redo the figure.
void TestFigureTools::selectionAndUndoRedo()
{
    QFETCH(QString, tool);
    AnyFigure figure(tool);
    Canvas* canvas = figure.canvas();
    const QRect selected(150, 150, 100, 60);
    select_rect(canvas, selected);
    const QImage before = canvas->image().copy();
    drag(canvas, {QPoint(100, 100), QPoint(300, 300)});
    const QImage drawn = canvas->image().copy();
    const std::vector<QPoint> changed = changed_pixels(before, drawn);
    QVERIFY(!changed.empty());
    for (const QPoint& p : changed)
        QVERIFY2(selected.contains(p), qPrintable(QString("(%1, %2)").arg(p.x()).arg(p.y())));
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), before);
    canvas->redo();
    COMPARE_IMAGES(canvas->image(), drawn);
}

// A thin diagonal line across a large picture saves the tiles it crosses,
// not those of its bounding box.
void TestFigureTools::commitSavesOnlyTouchedTiles()
{
    ToolFixture<LineTool> fixture(QSize(500, 500), filled_image(QSize(2048, 2048), white));
    Canvas* canvas = fixture.canvas();
    canvas->fitToWindow();
    const qint64 before = canvas->historyBytes();
    const QImage picture = canvas->image().copy();
    fixture.tool()->mousePressEvent(QPoint(), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    fixture.tool()->mouseMoveEvent(QPoint(), QPointF(2000, 1990), Qt::LeftButton, Qt::NoModifier);
    fixture.tool()->mouseReleaseEvent(QPoint(), QPointF(2000, 1990), Qt::LeftButton, Qt::NoButton,
                                      Qt::NoModifier);
    std::set<std::pair<int, int>> touched;
    for (const QPoint& p : changed_pixels(picture, canvas->image()))
        touched.insert({p.x() / 64, p.y() / 64});
    const qint64 tileBytes = 64 * 64 * 4;
    const qint64 saved = (canvas->historyBytes() - before) / tileBytes;
    QVERIFY(touched.size() > 30);
    QVERIFY2(saved >= qint64(touched.size()), qPrintable(QString::number(saved)));
    // Along a diagonal a tile's neighbours may be saved too, never the box's 1024.
    QVERIFY2(saved <= 3 * qint64(touched.size()), qPrintable(QString("%1 of %2").arg(saved).arg(touched.size())));
}

Q_DECLARE_METATYPE(QPainterPath)

void TestFigureTools::commitInTilesIsTheWholeFigure_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<bool>("antialiased");
    QPainterPath ring;
    ring.addEllipse(QRectF(30.3, 20.6, 611.2, 433.9));
    ring.addEllipse(QRectF(31.3, 21.6, 609.2, 431.9));
    ring.setFillRule(Qt::OddEvenFill);
    QTest::newRow("ellipse outline, 1 px") << ring << true;
    QTest::newRow("ellipse outline, aliased") << ring << false;
    QPainterPath filled;
    filled.addEllipse(QRectF(100.5, 70.25, 400, 300));
    QTest::newRow("filled ellipse") << filled << true;
    QPainterPath star;
    for (int i = 0; i < 5; ++i) {
        const double angle = i * 4 * M_PI / 5;
        const QPointF point(350 + 300 * std::sin(angle), 250 - 230 * std::cos(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    star.setFillRule(Qt::OddEvenFill);
    QTest::newRow("star, odd-even: its middle is out") << star << true;
    star.setFillRule(Qt::WindingFill);
    QTest::newRow("star, winding: its middle is in") << star << true;
    QPainterPathStroker stroker;
    stroker.setWidth(1);
    QPainterPath segment;
    segment.moveTo(3.3, 2.7);
    segment.lineTo(690, 497);
    QTest::newRow("thin diagonal line") << stroker.createStroke(segment) << true;
    QPainterPath onBorders;
    onBorders.addRect(QRectF(64, 64, 128, 192));
    onBorders.addRect(QRectF(65, 65, 126, 190));
    onBorders.setFillRule(Qt::OddEvenFill);
    QTest::newRow("outline on the tiles' borders") << onBorders << true;
    QPainterPath dot;
    dot.addEllipse(QRectF(127.8, 63.9, 0.4, 0.3));
    QTest::newRow("a dot at a tile corner") << dot << true;
}

// A figure committed into the tiles it meets is the figure a painter draws
// unclipped, so no tile it reaches is left out; undo brings the picture
// back exactly, redo the figure.
void TestFigureTools::commitInTilesIsTheWholeFigure()
{
    QFETCH(QPainterPath, path);
    QFETCH(bool, antialiased);
    const QImage picture = filled_image(QSize(700, 500), white);
    Document document(picture);
    document.start();
    const QRect reach = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & picture.rect();
    const auto draw = [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        painter.fillPath(path, QColor(200, 40, 90));
    };
    QVERIFY(paint_in_tiles(&document, reach, path, draw));
    const QImage drawn = document.image().copy();
    QImage whole = picture.copy();
    QPainter painter(&whole);
    draw(painter);
    painter.end();
    QVERIFY(!changed_pixels(picture, whole).empty());
    COMPARE_IMAGES(drawn, whole);
    document.undo();
    COMPARE_IMAGES(document.image(), picture);
    document.redo();
    COMPARE_IMAGES(document.image(), drawn);
}

QTEST_MAIN(TestFigureTools)
#include "tst_tools_figures.moc"
