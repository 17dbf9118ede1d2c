#include "canvas.h"
#include "canvasdrag.h"
#include "canvasfixture.h"
#include "erasertool.h"
#include "filltool.h"
#include "magicwandtool.h"
#include "mainwindow.h"
#include "penciltool.h"
#include "pictures.h"
#include "selectrect.h"
#include "testutil.h"
#include "paintfixture.h"

#include <QtTest>

#include <cmath>
#include <set>
#include <vector>

Q_DECLARE_METATYPE(std::vector<QPoint>)

using canvasdrag::changed_pixels;
using canvasdrag::drag;

namespace {

const QSize canvasSize(1000, 800);
const QRgb white = 0xffffffff;
const QColor ink(20, 60, 200);
const QColor paper(250, 200, 0);


// The colour distance the wand and the fill use, written out again.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// `colour` at `alpha` (0..1) over opaque `under`, channel by channel.
int over(int colour, int under, double alpha)
{
    return int(std::lround(colour * alpha + under * (1 - alpha)));
}

// The pixels of `image` (32-bit) that are exactly `pixel`, as runs of rows.
QRegion pixels_of_colour(const QImage& image, QRgb pixel)
{
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (line[x] != pixel) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && line[x] == pixel)
                ++x;
            runs.push_back(QRect(start, y, x - start, 1));
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

QString at(const QPoint& p)
{
    return QString("(%1, %2)").arg(p.x()).arg(p.y());
}

} // namespace

// The pencil, the eraser and the fill, through real clicks and drags.
class TestPaintTools : public QObject
{
    Q_OBJECT

private slots:
    void pencilLineOnePixelPerStep_data();
    void pencilLineOnePixelPerStep();
    void pencilSquareDot_data();
    void pencilSquareDot();
    void pencilShiftClickJoinsLastPoint();
    void pencilOpacityDoesNotDoubleAtJoints();
    void eraserMakesTransparent();
    void eraserSoftEdgeFades();
    void eraserOpacityAndPath();
    void strokeCrossingItselfIsOnePass_data();
    void strokeCrossingItselfIsOnePass();
    void fillEqualsWandSelection_data();
    void fillEqualsWandSelection();
    void shiftFillTakesEverySimilarPixel();
    void fillOpacity();
    void fillOverMostOfThePicture_data();
    void fillOverMostOfThePicture();
    void rightButtonPaintsSecondColour();
    void selectionAndUndoRedo_data();
    void selectionAndUndoRedo();
};

void TestPaintTools::pencilLineOnePixelPerStep_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::newRow("shallow") << QPoint(100, 100) << QPoint(400, 180);
    QTest::newRow("steep, backwards") << QPoint(300, 500) << QPoint(260, 80);
    QTest::newRow("diagonal, up") << QPoint(100, 400) << QPoint(300, 200);
}

// A 1 px pencil drag of one move paints one pixel per step of the longer
// axis, each within half a pixel of the ideal line, in one colour only.
void TestPaintTools::pencilLineOnePixelPerStep()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    PaintFixture<PencilTool> paint(ink, paper);
    const QImage before = paint.canvas()->image().copy();
    drag(paint.canvas(), {a, b});
    const std::vector<QPoint> changed = changed_pixels(before, paint.canvas()->image());
    const bool wide = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    const int steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    QCOMPARE(int(changed.size()), steps + 1);
    std::set<int> major;
    for (const QPoint& p : changed) {
        QCOMPARE(paint.canvas()->image().pixel(p), ink.rgb());
        major.insert(wide ? p.x() : p.y());
        const double t = wide ? double(p.x() - a.x()) / (b.x() - a.x()) : double(p.y() - a.y()) / (b.y() - a.y());
        const double ideal = wide ? a.y() + t * (b.y() - a.y()) : a.x() + t * (b.x() - a.x());
        QVERIFY2(std::abs((wide ? p.y() : p.x()) - ideal) <= 0.5, qPrintable(at(p)));
    }
    QCOMPARE(int(major.size()), steps + 1);
}

void TestPaintTools::pencilSquareDot_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QRect>("square");
    QTest::newRow("1") << 1 << QRect(200, 200, 1, 1);
    QTest::newRow("4") << 4 << QRect(199, 199, 4, 4);
    QTest::newRow("7") << 7 << QRect(197, 197, 7, 7);
}

// A click paints exactly a size x size square about the pixel.
void TestPaintTools::pencilSquareDot()
{
    QFETCH(int, size);
    QFETCH(QRect, square);
    PaintFixture<PencilTool> paint(ink, paper);
    for (int i = 1; i < size; ++i)
        QTest::keyClick(paint.canvas(), ']');
    QCOMPARE(paint.tool()->size(), size);
    const QImage before = paint.canvas()->image().copy();
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), {200, 200}));
    QRect painted;
    const std::vector<QPoint> changed = changed_pixels(before, paint.canvas()->image());
    for (const QPoint& p : changed)
        painted |= QRect(p, QSize(1, 1));
    QCOMPARE(painted, square);
    QCOMPARE(int(changed.size()), size * size);
}

// Shift+click draws the straight line from where the last stroke ended.
void TestPaintTools::pencilShiftClickJoinsLastPoint()
{
    PaintFixture<PencilTool> paint(ink, paper);
    Canvas* canvas = paint.canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvasdrag::over(canvas, {100, 100}));
    const QImage before = canvas->image().copy();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, canvasdrag::over(canvas, {300, 200}));
    const std::vector<QPoint> changed = changed_pixels(before, canvas->image());
    // The new pixels: the line from (101, ...) to (300, 200), one per column.
    QCOMPARE(int(changed.size()), 200);
    QCOMPARE(canvas->image().pixel(200, 150), ink.rgb());
    QCOMPARE(canvas->image().pixel(300, 200), ink.rgb());
    QCOMPARE(canvas->undoCount(), 3);
}

// At 50 % every pixel of a stroke of several moves has the same colour: the
// pixel where two moves meet is not painted twice.
void TestPaintTools::pencilOpacityDoesNotDoubleAtJoints()
{
    PaintFixture<PencilTool> paint(ink, paper);
    QTest::keyClick(paint.canvas(), '5');
    QCOMPARE(paint.tool()->opacity(), 50);
    drag(paint.canvas(), {{100, 100}, {120, 104}, {140, 130}, {141, 131}, {200, 140}});
    const QImage& after = paint.canvas()->image();
    std::set<QRgb> colours;
    for (const QPoint& p : changed_pixels(QImage(after.size(), after.format()), after))
        colours.insert(after.pixel(p));
    colours.erase(white);
    QCOMPARE(int(colours.size()), 1);
    const QColor shown(*colours.begin());
    QVERIFY(std::abs(shown.red() - over(ink.red(), 255, 0.5)) <= 1);
    QVERIFY(std::abs(shown.blue() - over(ink.blue(), 255, 0.5)) <= 1);
}

// A hard click at 100 % leaves alpha 0 on every pixel within the radius and
// every other pixel as it was: nothing in between.
void TestPaintTools::eraserMakesTransparent()
{
    PaintFixture<EraserTool> paint(ink, paper);
    paint.tool()->setSize(20);
    const QImage before = paint.canvas()->image().copy();
    const QPoint c(300, 300);
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), c));
    const QImage& after = paint.canvas()->image();
    for (int y = 270; y <= 330; ++y)
        for (int x = 270; x <= 330; ++x) {
            const double d = std::hypot(x - c.x(), y - c.y());
            const QRgb pixel = after.pixel(x, y);
            if (d <= 19.99)
                QVERIFY2(pixel == 0, qPrintable(at({x, y})));
            else if (d > 20.01)
                QVERIFY2(pixel == white, qPrintable(at({x, y})));
            else
                QVERIFY(pixel == 0 || pixel == white);
        }
    QCOMPARE(paint.canvas()->undoCount(), 2);
    paint.canvas()->undo();
    COMPARE_IMAGES(paint.canvas()->image(), before);
}

// Soft: transparent at the centre, untouched beyond the radius, and alpha
// rising with the distance in between.
void TestPaintTools::eraserSoftEdgeFades()
{
    PaintFixture<EraserTool> paint(ink, paper);
    paint.tool()->setSize(30);
    paint.tool()->setSoft(true);
    const QPoint c(300, 300);
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), c));
    const QImage& after = paint.canvas()->image();
    QCOMPARE(qAlpha(after.pixel(c)), 0);
    QCOMPARE(after.pixel(c + QPoint(31, 0)), white);
    int previous = 0;
    int between = 0;
    for (int x = 1; x <= 30; ++x) {
        const int alpha = qAlpha(after.pixel(c + QPoint(x, 0)));
        QVERIFY2(alpha >= previous, qPrintable(QString::number(x)));
        between += alpha > 0 && alpha < 255;
        previous = alpha;
    }
    QVERIFY(between >= 10);
}

// At 50 % the pixels keep half their alpha; a fast drag erases the whole
// path, not a row of dots.
void TestPaintTools::eraserOpacityAndPath()
{
    PaintFixture<EraserTool> paint(ink, paper);
    paint.tool()->setSize(5);
    QTest::keyClick(paint.canvas(), '5');
    drag(paint.canvas(), {{100, 100}, {400, 100}});
    const QImage& after = paint.canvas()->image();
    for (int x = 100; x <= 400; x += 7) {
        QVERIFY2(std::abs(qAlpha(after.pixel(x, 100)) - 128) <= 1, qPrintable(QString::number(x)));
        QVERIFY(std::abs(qAlpha(after.pixel(x, 103)) - 128) <= 1);
    }
    QCOMPARE(after.pixel(250, 106), white);
}

void TestPaintTools::strokeCrossingItselfIsOnePass_data()
{
    using Path = std::vector<QPoint>;
    QTest::addColumn<bool>("eraser");
    QTest::addColumn<bool>("soft");
    QTest::addColumn<Path>("path");
    QTest::addColumn<Path>("onePass");
    const Path there{{100, 100}, {160, 110}, {220, 100}};
    const Path thereAndBack{{100, 100}, {160, 110}, {220, 100}, {160, 110}, {100, 100}, {160, 110}, {220, 100}};
    QTest::newRow("soft eraser, retraced") << true << true << thereAndBack << there;
    QTest::newRow("hard eraser, retraced") << true << false << thereAndBack << there;
    QTest::newRow("wide pencil, retraced") << false << false << thereAndBack << there;
    // Beside its start the segment covers more than the first dab did: the
    // pixel gains only the difference.
    QTest::newRow("soft eraser, coverage grows") << true << true << Path{{100, 100}, {130, 100}}
                                                 << Path{{130, 100}, {100, 100}};
}

// At 40 %, a stroke that passes a pixel again leaves the picture one pass
// over the same pixels leaves, within a level.
void TestPaintTools::strokeCrossingItselfIsOnePass()
{
    using Path = std::vector<QPoint>;
    QFETCH(bool, eraser);
    QFETCH(bool, soft);
    QFETCH(Path, path);
    QFETCH(Path, onePass);
    QImage results[2];
    for (int i = 0; i < 2; ++i) {
        const Path& drawn = i ? path : onePass;
        if (eraser) {
            PaintFixture<EraserTool> paint(ink, paper);
            paint.tool()->setSize(12);
            paint.tool()->setSoft(soft);
            paint.tool()->setOpacity(40);
            drag(paint.canvas(), drawn);
            results[i] = paint.canvas()->image().copy();
        } else {
            PaintFixture<PencilTool> paint(ink, paper);
            paint.tool()->setSize(9);
            paint.tool()->setOpacity(40);
            drag(paint.canvas(), drawn);
            results[i] = paint.canvas()->image().copy();
        }
    }
    QVERIFY(!changed_pixels(results[0], QImage(results[0].size(), results[0].format())).empty());
    for (const QPoint& p : changed_pixels(results[0], results[1])) {
        const QRgb a = results[0].pixel(p);
        const QRgb b = results[1].pixel(p);
        QVERIFY2(std::abs(qAlpha(a) - qAlpha(b)) <= 1 && std::abs(qRed(a) - qRed(b)) <= 1
                     && std::abs(qBlue(a) - qBlue(b)) <= 1,
                 qPrintable(at(p) + QString(" %1 vs %2").arg(a, 0, 16).arg(b, 0, 16)));
    }
}

void TestPaintTools::fillEqualsWandSelection_data()
{
    QTest::addColumn<QPoint>("seed");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("in a wave, 64") << QPoint(380, 300) << 64;
    QTest::newRow("exact colour, 0") << QPoint(700, 60) << 0;
    QTest::newRow("wide, 200") << QPoint(100, 500) << 200;
}

// The fill changes exactly the pixels the wand selects for the same click and
// tolerance, to exactly the fill colour at 100 %.
void TestPaintTools::fillEqualsWandSelection()
{
    QFETCH(QPoint, seed);
    QFETCH(int, tolerance);
    const QImage picture = pictures::waves(800, 600);
    ToolFixture<MagicWandTool> wand(canvasSize, picture);
    wand.tool()->setTolerance(tolerance);
    QTest::mouseClick(wand.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(wand.canvas(), seed));
    const QImage selected = wand.canvas()->mask().toImage().convertToFormat(QImage::Format_Mono);

    PaintFixture<FillTool> paint(ink, paper, picture);
    paint.window()->setDrawColor(QColor(1, 2, 3));
    paint.tool()->setTolerance(tolerance);
    const QImage before = paint.canvas()->image().copy();
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), seed));
    const QImage& after = paint.canvas()->image();
    int count = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const bool inWand = selected.pixelIndex(x, y) == (selected.color(1) == QColor(Qt::color1).rgb() ? 1 : 0);
            const bool filled = after.pixel(x, y) == qRgb(1, 2, 3);
            const bool changed = after.pixel(x, y) != before.pixel(x, y);
            QVERIFY2(filled == inWand && (changed || filled) == filled, qPrintable(at({x, y})));
            count += filled;
        }
    QVERIFY(count > 0);
}

// Shift+click fills every pixel of the picture near the clicked colour,
// connected or not, and nothing else.
void TestPaintTools::shiftFillTakesEverySimilarPixel()
{
    const QImage picture = pictures::waves(800, 600);
    PaintFixture<FillTool> paint(ink, paper, picture);
    paint.window()->setDrawColor(QColor(1, 2, 3));
    paint.tool()->setTolerance(40);
    const QPoint seed(380, 300);
    const QRgb clicked = picture.pixel(seed);
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::ShiftModifier, canvasdrag::over(paint.canvas(), seed));
    const QImage& after = paint.canvas()->image();
    int count = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const bool similar = distance(picture.pixel(x, y), clicked) <= 40;
            QVERIFY2((after.pixel(x, y) == qRgb(1, 2, 3)) == similar, qPrintable(at({x, y})));
            count += similar;
        }
    QVERIFY(count > 1000);
}

// At 30 % the fill colour is laid over the old pixel, channel by channel.
void TestPaintTools::fillOpacity()
{
    PaintFixture<FillTool> paint(ink, paper);
    paint.tool()->setOpacity(30);
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), {5, 5}));
    const QColor shown = paint.canvas()->image().pixelColor(400, 300);
    QVERIFY(std::abs(shown.red() - over(ink.red(), 255, 0.3)) <= 1);
    QVERIFY(std::abs(shown.green() - over(ink.green(), 255, 0.3)) <= 1);
    QVERIFY(std::abs(shown.blue() - over(ink.blue(), 255, 0.3)) <= 1);
}

void TestPaintTools::fillOverMostOfThePicture_data()
{
    QTest::addColumn<int>("opacity");
    QTest::newRow("100 %") << 100;
    QTest::newRow("30 %") << 30;
}

// A fill around a few islands, over most of a translucent picture whose width
// is no multiple of eight, gives byte for byte what a painter drawing the
// colour over the filled pixels gives; undo brings back the picture as it
// was, redo the filled one.
void TestPaintTools::fillOverMostOfThePicture()
{
    QFETCH(int, opacity);
    const QRgb background = qPremultiply(qRgba(200, 180, 160, 200));
    QImage picture(803, 601, QImage::Format_ARGB32_Premultiplied);
    picture.fill(background);
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(101, 77, 203, 150), Qt::black);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 255));
        painter.drawEllipse(QRect(420, 300, 251, 171));
        painter.fillRect(QRect(795, 0, 8, 40), Qt::black);
        painter.fillRect(QRect(0, 590, 13, 11), Qt::black);
    }
    picture.setPixel(9, 400, 0xff000000);
    PaintFixture<FillTool> paint(ink, paper, picture);
    paint.tool()->setOpacity(opacity);
    QTest::mouseClick(paint.canvas(), Qt::LeftButton, Qt::NoModifier, canvasdrag::over(paint.canvas(), {5, 5}));

    QColor colour = ink;
    colour.setAlphaF(opacity / 100.0);
    QImage layer(picture.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(qPremultiply(colour.rgba()));
    QImage expected = picture.copy();
    {
        QPainter painter(&expected);
        painter.setClipRegion(pixels_of_colour(picture, background));
        painter.drawImage(0, 0, layer);
    }
    const QImage filled = paint.canvas()->image().copy();
    COMPARE_IMAGES(filled, expected);
    paint.canvas()->undo();
    COMPARE_IMAGES(paint.canvas()->image(), picture);
    paint.canvas()->redo();
    COMPARE_IMAGES(paint.canvas()->image(), filled);
}

// The right button paints the second colour with the pencil and the fill.
void TestPaintTools::rightButtonPaintsSecondColour()
{
    PaintFixture<PencilTool> pencil(ink, paper);
    drag(pencil.canvas(), {{100, 100}, {150, 120}}, Qt::RightButton);
    QCOMPARE(pencil.canvas()->image().pixel(150, 120), paper.rgb());
    QCOMPARE(pencil.canvas()->undoCount(), 2);
    PaintFixture<FillTool> fill(ink, paper);
    QTest::mouseClick(fill.canvas(), Qt::RightButton, Qt::NoModifier, canvasdrag::over(fill.canvas(), {5, 5}));
    QCOMPARE(fill.canvas()->image().pixel(400, 300), paper.rgb());
}

void TestPaintTools::selectionAndUndoRedo_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("pencil") << "pencil";
    QTest::newRow("eraser") << "eraser";
    QTest::newRow("fill") << "fill";
}

// Only the selection changes; undo brings the picture back, redo the change.
void TestPaintTools::selectionAndUndoRedo()
{
    QFETCH(QString, tool);
    std::optional<PaintFixture<PencilTool>> pencil;
    std::optional<PaintFixture<EraserTool>> eraser;
    std::optional<PaintFixture<FillTool>> fill;
    Canvas* canvas = nullptr;
    if (tool == "pencil") {
        pencil.emplace(ink, paper);
        pencil->tool()->setSize(9);
        canvas = pencil->canvas();
    } else if (tool == "eraser") {
        eraser.emplace(ink, paper);
        canvas = eraser->canvas();
    } else {
        fill.emplace(ink, paper);
        canvas = fill->canvas();
    }
    const QRect selected(150, 150, 100, 60);
    select_rect(canvas, selected);
    const QImage before = canvas->image().copy();
    drag(canvas, {{100, 100}, {200, 180}, {300, 300}});
    const QImage changedPicture = canvas->image().copy();
    const std::vector<QPoint> changed = changed_pixels(before, changedPicture);
    QVERIFY(!changed.empty());
    for (const QPoint& p : changed)
        QVERIFY2(selected.contains(p), qPrintable(at(p)));
    if (tool == "fill")
        QCOMPARE(int(changed.size()), selected.width() * selected.height());
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), before);
    canvas->redo();
    COMPARE_IMAGES(canvas->image(), changedPicture);
}

QTEST_MAIN(TestPaintTools)
#include "tst_tools_paint.moc"
