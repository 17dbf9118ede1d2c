/*
 * Tests a canvas widget's view arithmetic and its painting. The first half moves, zooms and
 * resizes the view and compares the resulting rectangles and coordinate conversions with values
 * worked out by hand. The second half renders the canvas into images and compares pixels with
 * fixed colours, with a fresh canvas in the same state, or with a reference drawn step by step by
 * QPainter. That reference reads the view, the visible rectangle, the outline and the ants' phase
 * back from the canvas under test, so it has to be made while the canvas is in the state that was
 * rendered.
 */
#include "canvasfixture.h"
#include "pictures.h"
#include "selectrect.h"
#include "testutil.h"
#include "threadcount.h"
#include "tool.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <optional>

namespace {

// Compares the four numbers with an absolute tolerance, for views that went through a chain of
// divisions and additions. The actual values are printed with 17 significant digits, enough to
// tell two neighbouring doubles apart. QVERIFY2 returns from this helper only, so the calling test
// carries on after a failure here.
void compare_rect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    QVERIFY2(std::abs(actual.x() - expected.x()) <= tolerance
                 && std::abs(actual.y() - expected.y()) <= tolerance
                 && std::abs(actual.width() - expected.width()) <= tolerance
                 && std::abs(actual.height() - expected.height()) <= tolerance,
             qPrintable(QString("view (%1, %2, %3, %4), expected (%5, %6, %7, %8)")
                            .arg(actual.x(), 0, 'g', 17).arg(actual.y(), 0, 'g', 17)
                            .arg(actual.width(), 0, 'g', 17).arg(actual.height(), 0, 'g', 17)
                            .arg(expected.x()).arg(expected.y())
                            .arg(expected.width()).arg(expected.height())));
}

// A division by a zero view or widget size would leave an infinity or a NaN in one of the four
// values, and a NaN would make ordinary comparisons misleading, so each value is tested by itself.
bool is_finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

// Forces the alpha byte to opaque, so that only the colour counts when a grabbed frame is compared
// with a literal such as 0xff204080. The point must lie inside the frame.
quint32 frame_pixel(const QImage& frame, int x, int y)
{
    return frame.pixel(x, y) | 0xff000000u;
}

// Paints a black square over image pixels (2, 2) - (5, 5) and leaves the
// painter in a state that would spoil anything drawn after it.
class OverlayTool : public Tool
{
public:
    // The painter's state is recorded before anything is drawn or changed, so the two fields show
    // what the canvas handed to the tool.
    void paintEvent(QPainter* painter) override
    {
        antialiased = painter->testRenderHint(QPainter::Antialiasing);
        window = painter->window();
        // The rectangle is in image coordinates because the canvas has set the painter's window to
        // its view. At ten widget pixels per image pixel it covers widget columns and rows 20 to
        // 59.
        painter->fillRect(QRect(2, 2, 4, 4), Qt::black);
        // From here on the painter erases instead of drawing, is clipped to a single image pixel
        // and is nearly transparent. Ants drawn without restoring the state would be missing or
        // faint, which toolOverlayUnderAnts would notice.
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->setClipRect(QRect(0, 0, 1, 1));
        painter->setOpacity(0.1);
    }

    // Both fields hold the values of the latest paint; a test reads them after grabbing the
    // canvas.
    bool antialiased = false;
    QRect window;
};

// A picture with every kind of alpha, so that the grey shows through it.
QImage translucent_picture(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Neighbouring pixels get very different alphas: 0 at (0, 0), 37 at (1, 0), and 259 %
            // 256 = 3 at (7, 0). A picture drawn one pixel off therefore shows up as a difference.
            const int a = (x * 37 + y * 11) % 256;
            // The format stores premultiplied colours and the value is written past QImage's own
            // conversion, so it has to be premultiplied here; a channel larger than its alpha
            // would be an invalid pixel.
            reinterpret_cast<quint32*>(image.scanLine(y))[x] = qPremultiply(qRgba(x * 4 % 256, y * 6 % 256, 200, a));
        }
    return image;
}

// The canvas rendered into a fresh image of `format`.
QImage rendered(Canvas* canvas, QImage::Format format)
{
    QImage frame(canvas->size(), format);
    // The fill is a colour that stands out, so a pixel the canvas fails to paint keeps it and is
    // found by the comparison.
    frame.fill(0xff123456);
    canvas->render(&frame);
    return frame;
}

// The pixels of `actual` and `expected` differ nowhere but on the outline of
// `canvas` (where the ants of two canvases may be at different phases).
QString difference_off_outline(Canvas* canvas, const QImage& actual, const QImage& expected)
{
    // The loop below takes its bounds from `actual` and reads `expected` at the same places, so
    // the sizes must agree before any pixel is read.
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return "size or format differs";
    const QBitmap& outline = canvas->outline();
    const MaskBits bits(outline);
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // With a null outline no pixel is skipped and the whole frame is compared. The result
            // is the first difference in row order, or an empty string if there is none.
            if (!bits.isNull() && bits.isSelected(x, y))
                continue;
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QString("pixel (%1, %2): %3, expected %4")
                    .arg(x).arg(y).arg(actual.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
        }
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each slot from the one
// with the same name plus `_data`, once per row. Each test builds its own canvas, so none depends
// on what an earlier one left behind.
class TestCanvasView : public QObject
{
    Q_OBJECT

private slots:
    void blankCanvas();
    void openedImage_data();
    void openedImage();
    void resetView_data();
    void resetView();
    void zoomRoundTrip();
    void zoomDerivesHeightFromWidth();
    void resizeKeepsScaleAndOrigin();
    void translateForms();
    void setCenterKeepsSize();
    void conversions_data();
    void conversions();
    void conversionsInverse_data();
    void conversionsInverse();
    void inverseView();
    void zeroSizeGuards();
    void emptyViewPaintsGrey();
    void paintsImageThroughRoundedWindow();
    void magnifiedPixelsAreSharp();
    void toolOverlayUnderAnts();
    void repeatedRepaintsFollowEveryChange_data();
    void repeatedRepaintsFollowEveryChange();
    void imageFramesMatchPlainPainting_data();
    void imageFramesMatchPlainPainting();
    void checkerboardUnderTransparentPixelsOnly_data();
    void checkerboardUnderTransparentPixelsOnly();
    void doubleDensityFramePaintsEveryDevicePixel_data();
    void doubleDensityFramePaintsEveryDevicePixel();
    void repaintOfTwoRectanglesWritesOnlyThem();
};

// A canvas made without an image holds an opaque white picture of 800 x 600, while its view is
// still empty. The view gets a size only later, which emptyViewPaintsGrey relies on.
void TestCanvasView::blankCanvas()
{
    Canvas canvas;
    COMPARE_IMAGES(canvas.image(), filled_image(QSize(800, 600), 0xffffffff));
    QVERIFY(canvas.testAttribute(Qt::WA_MouseTracking));
    QCOMPARE(canvas.viewRect(), QRectF(0, 0, 0, 0));
    QCOMPARE(canvas.focusPolicy(), Qt::NoFocus);
}

void TestCanvasView::openedImage_data()
{
    QTest::addColumn<QImage>("source");
    QImage alpha(3, 2, QImage::Format_ARGB32);
    // Half-transparent red, which premultiplying changes from 0x80ff0000 to 0x80800000. A canvas
    // that kept the source format would fail the comparison.
    alpha.fill(0x80ff0000);
    QImage palette(3, 2, QImage::Format_Indexed8);
    palette.setColor(0, 0xff00ff00);
    palette.setColor(1, 0x400000ff);
    // For an indexed image the fill value is an index into the colour table, so all pixels become
    // entry 1, the translucent blue. The alpha in the table has to survive the conversion to 32
    // bits.
    palette.fill(1);
    QTest::newRow("alpha channel") << alpha;
    QTest::newRow("palette") << palette;
    QImage rgb(4, 4, QImage::Format_RGB888);
    rgb.fill(QColor(10, 200, 30));
    QTest::newRow("rgb") << rgb;
}

void TestCanvasView::openedImage()
{
    QFETCH(QImage, source);
    // Odd resolutions, different in x and y, which the canvas is expected to drop in favour of the
    // defaults.
    source.setDotsPerMeterX(12345);
    source.setDotsPerMeterY(2345);
    Canvas canvas(source);
    // Qt takes the default resolution from the display, so the expected value is read from a newly
    // made image rather than written down as a number.
    const QImage fresh(1, 1, QImage::Format_ARGB32_Premultiplied);
    COMPARE_IMAGES(canvas.image(), source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(canvas.image().dotsPerMeterX(), fresh.dotsPerMeterX());
    QCOMPARE(canvas.image().dotsPerMeterY(), fresh.dotsPerMeterY());
    QVERIFY(canvas.testAttribute(Qt::WA_MouseTracking));
}

void TestCanvasView::resetView_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRectF>("view");
    // The origin is half the image minus half the widget, each half cut to a whole number first.
    // Here that is 200 - 400 = -200 and 150 - 300 = -150.
    QTest::newRow("small image: grey margin") << QSize(400, 300) << QSize(800, 600)
                                              << QRectF(-200, -150, 800, 600);
    // 1000 / 2 = 500 and 801 / 2 = 400 give 100. Halving the difference instead would give 99.5,
    // so this row pins the order of the steps.
    QTest::newRow("wide image, odd widget") << QSize(1000, 300) << QSize(801, 600)
                                            << QRectF(100, -150, 801, 600);
    // 7 / 2 = 3 minus 5 gives -2, and 5 / 2 = 2 minus 5 gives -3: the origin is a whole number
    // although the exact centre would be at -1.5 and -2.5.
    QTest::newRow("odd image") << QSize(7, 5) << QSize(10, 10) << QRectF(-2, -3, 10, 10);
}

void TestCanvasView::resetView()
{
    QFETCH(QSize, image);
    QFETCH(QSize, widget);
    QFETCH(QRectF, view);
    CanvasFixture f(widget, filled_image(image, 0xffffffff));
    // Both the scale and the origin are spoiled first, the latter by a fraction, so the reset has
    // to bring back one image pixel per widget pixel as well as the centred origin.
    f.canvas->zoom(1.5);
    f.canvas->translate(QPointF(13.3, 4.2));
    f.canvas->resetView();
    QCOMPARE(f.canvas->viewRect(), view);
}

void TestCanvasView::zoomRoundTrip()
{
    CanvasFixture f(QSize(801, 599), filled_image(QSize(400, 300), 0xffffffff));
    // A fractional start makes sure the round trip restores the view it began with, not merely the
    // centred one.
    f.canvas->translate(QPointF(3.25, -7.5));
    const QRectF start = f.canvas->viewRect();
    const QPointF centre = f.canvas->center();
    f.canvas->zoom(1.5);
    // Zooming in divides the view's width by the factor, because the same widget then shows less
    // of the image. The centre of the view is the fixed point, not its corner.
    QVERIFY(std::abs(f.canvas->viewRect().width() - start.width() / 1.5) < 1e-9);
    QVERIFY(std::abs(f.canvas->center().x() - centre.x()) < 1e-9);
    QVERIFY(std::abs(f.canvas->center().y() - centre.y()) < 1e-9);
    // 1.5 * 2/3 is 1, but neither step is exact in binary, hence the comparison with a tolerance
    // instead of an exact one.
    f.canvas->zoom(2.0 / 3.0);
    compare_rect(f.canvas->viewRect(), start);
    const double aspect = f.canvas->viewRect().height() / f.canvas->viewRect().width();
    QVERIFY(std::abs(aspect - 599.0 / 801.0) < 1e-12);
}

// A view whose height has not followed the widget (a resize from a zero
// height) gets the widget's aspect back from the first zoom.
void TestCanvasView::zoomDerivesHeightFromWidth()
{
    CanvasFixture f(QSize(400, 0), filled_image(QSize(100, 100), 0xffffffff));
    QCOMPARE(f.canvas->viewRect(), QRectF(-150, 50, 400, 0));
    f.canvas->resize(400, 300);
    // The view's height was 0 for a widget height of 0, so there is no vertical scale that the
    // resize could carry over, and the height stays 0.
    QCOMPARE(f.canvas->viewRect(), QRectF(-150, 50, 400, 0));
    f.canvas->zoom(2);
    // The width becomes 400 / 2 = 200 and the height 200 * 300 / 400 = 150, taken from the
    // widget's shape. Around the unchanged centre (50, 50) this puts the origin at 50 - 100 = -50
    // and 50 - 75 = -25.
    compare_rect(f.canvas->viewRect(), QRectF(-50, -25, 200, 150));
}

void TestCanvasView::resizeKeepsScaleAndOrigin()
{
    CanvasFixture f(QSize(800, 600), filled_image(QSize(400, 300), 0xffffffff));
    f.canvas->zoom(1.5);
    const QRectF before = f.canvas->viewRect();
    f.canvas->resize(900, 600);
    // A wider widget shows more image to the right and leaves the scale alone: 100 more widget
    // pixels at scale 1.5 add 100 / 1.5, about 66.7 image pixels. The top-left corner does not
    // move.
    compare_rect(f.canvas->viewRect(),
                 QRectF(before.x(), before.y(), before.width() + 100 / 1.5, before.height()));
    f.canvas->resize(700, 650);
    const QRectF after = f.canvas->viewRect();
    QCOMPARE(after.topLeft(), before.topLeft());
    // The scale is widget size over view size. One direction shrank and the other grew, and both
    // must still give 1.5.
    QVERIFY(std::abs(700 / after.width() - 1.5) < 1e-12);
    QVERIFY(std::abs(650 / after.height() - 1.5) < 1e-12);
}

void TestCanvasView::translateForms()
{
    CanvasFixture f(QSize(800, 600), filled_image(QSize(400, 300), 0xffffffff));
    // The form with two numbers cuts each one towards zero: 0.9 becomes 0 and -1.7 becomes -1, so
    // only y changes, from -150 to -151.
    f.canvas->translate(0.9, -1.7);
    QCOMPARE(f.canvas->viewRect(), QRectF(-200, -151, 800, 600));
    // Again towards zero, on both sides: -2.99 moves by -2 and 2.99 by 2. Rounding to the nearest
    // whole number would move by 3.
    f.canvas->translate(-2.99, 2.99);
    QCOMPARE(f.canvas->viewRect(), QRectF(-202, -149, 800, 600));
    // The QPointF form keeps the fraction: -202 + 0.9 = -201.1 and -149 - 1.7 = -150.7.
    f.canvas->translate(QPointF(0.9, -1.7));
    compare_rect(f.canvas->viewRect(), QRectF(-201.1, -150.7, 800, 600));
}

void TestCanvasView::setCenterKeepsSize()
{
    CanvasFixture f(QSize(800, 600), filled_image(QSize(400, 300), 0xffffffff));
    f.canvas->zoom(1.5);
    const QSizeF size = f.canvas->viewRect().size();
    // The new centre lies near the image's corner, so much of the view falls outside the image.
    // The centre is still taken as given and not pulled back to the picture.
    f.canvas->setCenter(QPointF(10.5, -3.25));
    QCOMPARE(f.canvas->viewRect().size(), size);
    QVERIFY(std::abs(f.canvas->center().x() - 10.5) < 1e-9);
    QVERIFY(std::abs(f.canvas->center().y() + 3.25) < 1e-9);
}

void TestCanvasView::conversions_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("shift");
    QTest::newRow("1:1") << 1.0 << QPointF(0, 0);
    QTest::newRow("1.5, fractional") << 1.5 << QPointF(0.37, -12.8);
    QTest::newRow("1/16") << 1.0 / 16 << QPointF(-100.25, 3.5);
    QTest::newRow("7.5") << 7.5 << QPointF(31.1, 0.9);
}

void TestCanvasView::conversions()
{
    QFETCH(double, factor);
    QFETCH(QPointF, shift);
    CanvasFixture f(QSize(640, 480), filled_image(QSize(400, 300), 0xffffffff));
    f.canvas->zoom(factor);
    f.canvas->translate(shift);
    const QRectF v = f.canvas->viewRect();
    const QPoint p(123, 45);
    const QPointF image = f.canvas->widgetToImage(p);
    // A widget point is turned into a fraction of the widget's size, scaled to the view's size and
    // shifted by the view's origin. The fractional rows make sure the unrounded view is used,
    // unlike in painting.
    QCOMPARE(image, QPointF(123.0 / 640 * v.width() + v.x(), 45.0 / 480 * v.height() + v.y()));
    QCOMPARE(f.canvas->widgetToImage(123, 45), image);
    const QPointF widget = f.canvas->imageToWidget(QPoint(17, 250));
    // The same mapping backwards: subtract the view's origin, divide by the view's size, multiply
    // by the widget's. The result is not rounded to whole widget pixels.
    QCOMPARE(widget, QPointF(640 * (17 - v.x()) / v.width(), 480 * (250 - v.y()) / v.height()));
    QCOMPARE(f.canvas->imageToWidget(17, 250), widget);
    QCOMPARE(f.canvas->screenToImage(16), 16 * v.width() / 400);

}

void TestCanvasView::conversionsInverse_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("1:1") << 1.0 << QPoint(-37, 12);
    QTest::newRow("2x") << 2.0 << QPoint(5, -3);
    QTest::newRow("1/4") << 0.25 << QPoint(-40, 28);
}

// Widget points that fall on whole image points come back where they started.
void TestCanvasView::conversionsInverse()
{
    QFETCH(double, factor);
    QFETCH(QPoint, shift);
    CanvasFixture f(QSize(640, 480), filled_image(QSize(400, 300), 0xffffffff));
    f.canvas->zoom(factor);
    f.canvas->translate(double(shift.x()), double(shift.y()));
    // Keeps the sampled points on whole image pixels. At 2x the loops advance 32 widget pixels,
    // which is 16 image pixels; at 1/4 they advance 16 widget pixels, which is 64 image pixels.
    const int step = factor > 1 ? int(factor) : 1;
    for (int y = 0; y < 480; y += 16 * step) {
        for (int x = 0; x < 640; x += 16 * step) {
            const QPointF image = f.canvas->widgetToImage(x, y);
            // Has to hold before the way back is tried, since toPoint() would otherwise round a
            // fraction away and the return trip would start from another point.
            QCOMPARE(image, QPointF(qRound(image.x()), qRound(image.y())));
            QCOMPARE(f.canvas->imageToWidget(image.toPoint()), QPointF(x, y));
        }
    }
}

void TestCanvasView::inverseView()
{
    CanvasFixture f(QSize(800, 600), filled_image(QSize(400, 300), 0xffffffff));
    // The rectangle is built from the image's two corners in widget coordinates. A QRect counts
    // its bottom-right point as inside, so this one is 401 x 301, one more than the image's 400 x
    // 300.
    QCOMPARE(f.canvas->inverseView(), QRect(QPoint(200, 150), QPoint(600, 450)));
    f.canvas->zoom(2);
    QCOMPARE(f.canvas->inverseView(), QRect(QPoint(0, 0), QPoint(800, 600)));
    // Halves go up, also below zero.
    f.canvas->resetView();
    // The view now starts at (200.5, 150.5), so the image's corners fall on -200.5 and 199.5
    // across, and on -150.5 and 149.5 down. Rounding halves up gives -200, 200, -150 and 150.
    f.canvas->translate(QPointF(400.5, 300.5));
    QCOMPARE(f.canvas->inverseView(), QRect(QPoint(0, 0), QPoint(0, 0)).adjusted(-200, -150, 200, 150));
}

void TestCanvasView::zeroSizeGuards()
{
    CanvasFixture f(QSize(0, 0), filled_image(QSize(400, 300), 0xffffffff));
    QCOMPARE(f.canvas->viewRect(), QRectF(200, 150, 0, 0));
    // Neither a zoom nor a reset may divide by the widget's zero width or height and leave a value
    // that later calls cannot recover from.
    f.canvas->zoom(1.5);
    f.canvas->zoom(2.0 / 3.0);
    f.canvas->resetView();
    QVERIFY(is_finite(f.canvas->viewRect()));
    const QPointF p = f.canvas->widgetToImage(5, 5);
    QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    const QPointF q = f.canvas->imageToWidget(5, 5);
    QVERIFY(std::isfinite(q.x()) && std::isfinite(q.y()));
    // With the whole mask filled there is a selection to outline, yet a widget without pixels has
    // no place for an outline, so it must come out null.
    f.canvas->mask().fill(Qt::color1);
    f.canvas->updateMaskStuff();
    QVERIFY(f.canvas->grab().isNull());
    QVERIFY(f.canvas->outline().isNull());

    // Out of the zero size again: the widths that had no scale stay put.
    f.canvas->resize(300, 200);
    QVERIFY(is_finite(f.canvas->viewRect()));
    // The reset needs nothing from the earlier view: 200 - 150 = 50 and 150 - 100 = 50, at one
    // image pixel per widget pixel.
    f.canvas->resetView();
    QCOMPARE(f.canvas->viewRect(), QRectF(50, 50, 300, 200));
}

void TestCanvasView::emptyViewPaintsGrey()
{
    QWidget host;
    host.resize(120, 90);
    // The host is the canvas's parent and deletes it, so the canvas is made with new and never
    // deleted here.
    Canvas* canvas = new Canvas(&host);
    canvas->resize(120, 90);
    canvas->init();
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A filled mask would normally bring ants. The expected frame is plain grey, so nothing of the
    // selection may show while the view is empty.
    canvas->mask().fill(Qt::color1);
    canvas->updateMaskStuff();
    QCOMPARE(canvas->viewRect().size(), QSizeF(0, 0));
    const QImage frame = canvas->grab().toImage();
    // Both sides are converted to one format, because the format of a grabbed pixmap depends on
    // the platform.
    COMPARE_IMAGES(frame.convertToFormat(QImage::Format_RGB32),
                   filled_image(QSize(120, 90), QColor(Qt::gray).rgb()).convertToFormat(QImage::Format_RGB32));
}

// The window is the view with each value rounded, halves going up: at
// vx = -199.5 the image's left edge is at widget column 199, not 200.
void TestCanvasView::paintsImageThroughRoundedWindow()
{
    QImage picture = filled_image(QSize(400, 300), 0xff204080);
    CanvasFixture f(QSize(800, 600), picture);
    QImage frame = f.canvas->grab().toImage();
    const quint32 grey = QColor(Qt::gray).rgb();
    // The pixels just inside and just outside the picture are probed: at 1:1 with the view at
    // (-200, -150) it covers columns 200 to 599 and rows 150 to 449.
    QCOMPARE(frame_pixel(frame, 199, 150), grey);
    QCOMPARE(frame_pixel(frame, 200, 150), 0xff204080u);
    QCOMPARE(frame_pixel(frame, 599, 449), 0xff204080u);
    QCOMPARE(frame_pixel(frame, 600, 449), grey);
    QCOMPARE(frame_pixel(frame, 599, 450), grey);

    f.canvas->translate(QPointF(0.5, 0.5));
    frame = f.canvas->grab().toImage();
    QCOMPARE(frame_pixel(frame, 198, 149), grey);
    QCOMPARE(frame_pixel(frame, 199, 149), 0xff204080u);
    QCOMPARE(frame_pixel(frame, 598, 448), 0xff204080u);
    QCOMPARE(frame_pixel(frame, 599, 448), grey);
}

void TestCanvasView::magnifiedPixelsAreSharp()
{
    QImage checker(4, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<quint32*>(checker.scanLine(y))[x] = (x + y) % 2 ? 0xff000000 : 0xffffffff;
    CanvasFixture f(QSize(120, 120), checker);
    // The view becomes exactly (0, 0, 4, 4), so each image pixel fills a square of 30 x 30 widget
    // pixels. Smooth scaling would leave blended greys along the borders of the squares.
    f.canvas->zoom(30.0);
    const QImage frame = f.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const quint32 expected = (x / 30 + y / 30) % 2 ? 0xff000000 : 0xffffffff;
            QCOMPARE(frame_pixel(frame, x, y), expected);
        }
}

// Image, then the tool's overlay in image coordinates with antialiasing on,
// then the ants, whatever state the tool left the painter in.
void TestCanvasView::toolOverlayUnderAnts()
{
    CanvasFixture f(QSize(100, 100), filled_image(QSize(10, 10), 0xffff0000));
    f.canvas->zoom(10);
    OverlayTool overlay;
    f.canvas->pushTool(&overlay);
    // Selects image columns 0 to 3, which are widget columns 0 to 39, so the selection's right
    // border crosses the overlay's square.
    select_rect(f.canvas, QRect(0, 0, 4, 10));
    const QImage frame = f.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(overlay.antialiased);
    QCOMPARE(overlay.window, QRect(0, 0, 10, 10));
    QCOMPARE(frame_pixel(frame, 55, 55), 0xff000000u);  // overlay
    QCOMPARE(frame_pixel(frame, 75, 75), 0xffff0000u);  // image
    QCOMPARE(frame_pixel(frame, 25, 25), 0xff000000u);  // overlay inside the selection
    // The selection's right edge, column 39, runs through the overlay: ants.
    int white = 0;
    for (int y = 20; y < 60; ++y) {
        const quint32 pixel = frame_pixel(frame, 39, y);
        QVERIFY(pixel == 0xff000000u || pixel == 0xffffffffu);
        white += pixel == 0xffffffffu;
    }
    // The 40 rows are five periods of a pattern 8 pixels high, half white and half black, so the
    // count is 20 whichever phase the ants are in.
    QCOMPARE(white, 20);
    // The tool lives on the stack and is destroyed before the fixture, so the canvas must let go
    // of it first.
    f.canvas->popTool();
}

// A repaint that shows the same picture again may copy the last one; every
// change of the picture, the preview, the floating piece or the view shows at
// once, with the pixels a canvas painting it for the first time gives.
void TestCanvasView::repeatedRepaintsFollowEveryChange_data()
{
    QTest::addColumn<int>("format");
    const int argb = int(QImage::Format_ARGB32_Premultiplied);
    const int rgb = int(QImage::Format_RGB32);
    QTest::newRow("argb32pm") << argb;
    QTest::newRow("rgb32") << int(QImage::Format_RGB32);
}

void TestCanvasView::repeatedRepaintsFollowEveryChange()
{
    QFETCH(int, format);
    const QImage::Format frameFormat = QImage::Format(format);
    const QSize widget(150, 110);
    CanvasFixture f(widget, translucent_picture(QSize(61, 43)));
    f.host->hide(); // painted only by render(), into frames of the row's format
    // The moves made so far, in order. A fresh canvas replays them one by one, so its view goes
    // through the same floating-point steps and ends on the same values. The lambda captures the
    // list by reference and sees later additions.
    QList<QPointF> moves = {QPointF(0.4, -0.3)};
    const auto setView = [&](Canvas* canvas) {
        canvas->zoom(2.3);
        for (const QPointF& move : std::as_const(moves))
            canvas->translate(move);
    };
    setView(f.canvas);
    QImage preview;
    QRect previewRect;
    QImage piece;
    QPoint pieceAt;
    // What a fresh canvas in the same state paints at its first repaint.
    const auto expected = [&] {
        // The deep copy gives the fresh canvas pixels of its own, apart from the ones the test
        // writes into.
        CanvasFixture fresh(widget, f.canvas->image().copy());
        setView(fresh.canvas);
        // The lambda returns an image, so QVERIFY, which returns nothing, cannot be used in it; a
        // differing view is only reported as a warning.
        if (fresh.canvas->viewRect() != f.canvas->viewRect())
            qWarning("the fresh canvas's view differs");
        if (!preview.isNull())
            fresh.canvas->setPreview(preview, previewRect);
        if (!piece.isNull())
            fresh.canvas->floatPiece(piece, pieceAt);
        return rendered(fresh.canvas, frameFormat);
    };
    const auto check = [&](const char* step) {
        // Three repaints with no change in between: the first has to pick up the change just made,
        // while the other two may reuse the earlier frame and must still give the same pixels.
        const QImage first = rendered(f.canvas, frameFormat);
        const QImage second = rendered(f.canvas, frameFormat);
        const QImage third = rendered(f.canvas, frameFormat);
        const QImage wanted = expected();
        QVERIFY2(difference_off_outline(f.canvas, first, wanted).isEmpty(),
                 qPrintable(QString(step) + ", first: " + difference_off_outline(f.canvas, first, wanted)));
        QVERIFY2(difference_off_outline(f.canvas, second, wanted).isEmpty(),
                 qPrintable(QString(step) + ", second: " + difference_off_outline(f.canvas, second, wanted)));
        QVERIFY2(difference_off_outline(f.canvas, third, wanted).isEmpty(),
                 qPrintable(QString(step) + ", third: " + difference_off_outline(f.canvas, third, wanted)));
    };
    check("opened");
    // QVERIFY2 inside the lambda leaves only the lambda. Without this test the later steps would
    // go on after a failure.
    if (QTest::currentTestFailed())
        return;
    // Written straight into the image, without an undo step.
    reinterpret_cast<quint32*>(f.canvas->image().scanLine(20))[30] = 0xff00ff00;
    check("pixel written");
    if (QTest::currentTestFailed())
        return;
    // The preview is 10 x 8 and its rectangle 20 x 16, so it is also enlarged. Flipping it makes
    // it differ from the picture underneath, which comes from the same formula.
    preview = translucent_picture(QSize(10, 8)).mirrored();
    previewRect = QRect(12, 9, 20, 16);
    f.canvas->setPreview(preview, previewRect);
    check("preview");
    if (QTest::currentTestFailed())
        return;
    // `expected` looks at these two variables, so they are emptied together with the canvas's own
    // preview; otherwise the fresh canvas would still show one.
    preview = QImage();
    previewRect = QRect();
    f.canvas->clearPreview();
    piece = filled_image(QSize(9, 7), 0x80402010);
    pieceAt = QPoint(5, 6);
    f.canvas->floatPiece(piece, pieceAt);
    check("piece");
    if (QTest::currentTestFailed())
        return;
    pieceAt = QPoint(25, 14);
    f.canvas->moveFloatingPiece(pieceAt);
    check("piece moved");
    if (QTest::currentTestFailed())
        return;
    // The move goes into the list before it is made on the canvas, so that the fresh canvas
    // replays it too.
    moves.append(QPointF(3.6, 1.2));
    f.canvas->translate(moves.last());
    check("view moved");
}

// White and light grey squares of 8 pixels from the frame's corner, white
// first, over every pixel a drawing of an opaque picture of `imageSize`
// through `window` covers.
void paint_checkerboard(QImage& frame, const QRect& window, const QRect& source, const QSize& imageSize)
{
    // No part of the image is in view, so the frame stays as it is.
    if (source.isEmpty())
        return;
    // Coverage is found by letting QPainter draw an opaque picture with the same window, hint and
    // rectangles onto a transparent buffer. Edges that fall between pixels are thus treated just
    // as in the real drawing.
    QImage opaque(imageSize, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(0xff000000);
    QImage covered(frame.size(), QImage::Format_ARGB32_Premultiplied);
    covered.fill(0);
    QPainter painter(&covered);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setWindow(window);
    painter.drawImage(QRectF(source), opaque, QRectF(source));
    painter.end();
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(covered.pixel(x, y)) != 0)
                frame.setPixel(x, y, (x / 8 + y / 8) % 2 ? 0xffccccccu : 0xffffffffu);
}

// The picture as QPainter alone paints it: grey, the checkerboard wherever
// the image shows, the image's visible pixels through the rounded view, a
// preview instead of them over its rectangle, a floating piece over them, and
// the ants: the outline's pixels coloured with the pattern, shifted right by
// the phase, drawn over all that.
QImage plain_painting(Canvas* canvas, const QImage& preview, const QRect& previewRect, const QImage& piece,
                      const QPoint& pieceAt)
{
    const QRectF view = canvas->viewRect();
    const QRect window(qRound(view.x()), qRound(view.y()), qRound(view.width()), qRound(view.height()));
    const QRect source = canvas->visibleImageRect();
    QImage frame(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(Qt::gray));
    paint_checkerboard(frame, window, source, canvas->image().size());
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setWindow(window);
    // The image must not show through a translucent preview, so the preview's rectangle is cut out
    // of the clip. The clip is set after the window and is therefore in image coordinates.
    if (!preview.isNull())
        painter.setClipRegion(QRegion(source).subtracted(previewRect));
    painter.drawImage(QRectF(source), canvas->image(), QRectF(source));
    painter.setClipping(false);
    if (!preview.isNull())
        painter.drawImage(QRectF(previewRect), preview);
    // Only the part of the piece over the visible image is drawn. Subtracting pieceAt gives the
    // matching part of the piece itself: if the piece is at x = 20 and the visible part starts at
    // 23, drawing starts at the piece's column 3.
    const QRect shown = QRect(pieceAt, piece.size()) & source;
    if (!piece.isNull() && !shown.isEmpty())
        painter.drawImage(QRectF(shown), piece, QRectF(shown.translated(-pieceAt)));
    if (!canvas->isMaskEmpty()) {
        const QImage pattern = QImage(":/data/worm_8.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const MaskBits outline(canvas->outline());
        QImage ants(frame.size(), QImage::Format_ARGB32_Premultiplied);
        ants.fill(0);
        for (int y = 0; y < ants.height(); ++y)
            for (int x = 0; x < ants.width(); ++x)
                if (!outline.isNull() && outline.isSelected(x, y))
                    ants.setPixel(x, y, pattern.pixel(((x - canvas->antsPhase()) % 8 + 8) % 8, y % 8));
        // The outline is held in widget pixels, so the ants are drawn without the window's
        // scaling.
        painter.setViewTransformEnabled(false);
        painter.drawImage(0, 0, ants);
    }
    painter.end();
    return frame.convertToFormat(QImage::Format_RGB32);
}

// A repaint into a 32-bit image writes the grey and the picture straight
// into its pixels, and gives the pixels QPainter alone paints, however the
// view is zoomed and scrolled, wherever the widget lies in the image, at the
// first repaint of a picture, after a pixel of it changed, and when it is
// shown again, on every thread count.
void TestCanvasView::imageFramesMatchPlainPainting_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("move");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("ants");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("format");
    const int argb = int(QImage::Format_ARGB32_Premultiplied);
    const int rgb = int(QImage::Format_RGB32);
    QTest::newRow("1:1") << 1.0 << QPointF() << QPoint() << false << QString() << argb;
    QTest::newRow("1:1 scrolled, ants") << 1.0 << QPointF(17, -9) << QPoint() << true << QString() << argb;
    // At this zoom the view is wider and higher than the picture, which leaves a grey margin on
    // all sides.
    QTest::newRow("zoomed out") << 0.37 << QPointF() << QPoint() << false << QString() << argb;
    QTest::newRow("zoomed out, ants, offset") << 0.37 << QPointF(-3, 2) << QPoint(7, 3) << true << QString() << argb;
    // The 61 x 43 picture shrinks to about 3.7 x 2.6 widget pixels, so hardly any of them lies
    // wholly inside it.
    QTest::newRow("far out") << 0.06 << QPointF(0.4, 0.2) << QPoint() << true << QString() << argb;
    QTest::newRow("fractional") << 2.3 << QPointF(0.4, -0.3) << QPoint() << true << QString() << argb;
    QTest::newRow("fractional, offset") << 2.3 << QPointF(3.6, 1.2) << QPoint(5, 11) << false << QString() << argb;
    QTest::newRow("magnified past the edge") << 7.0 << QPointF(20.2, 9.6) << QPoint() << true << QString() << argb;
    // 150 / 70 = 2.14 and 110 / 70 = 1.57 both round to 2. The window is then 2 x 2 image pixels,
    // stretched to 75 widget pixels across and 55 down for each.
    QTest::newRow("two pixels") << 70.0 << QPointF(0.5, 0) << QPoint() << false << QString() << argb;
    QTest::newRow("floating piece") << 2.3 << QPointF(0.4, -0.3) << QPoint() << false << QString("piece") << argb;
    QTest::newRow("floating piece zoomed out")
        << 0.37 << QPointF() << QPoint(2, 2) << false << QString("piece") << argb;
    QTest::newRow("preview") << 2.3 << QPointF(0.4, -0.3) << QPoint() << true << QString("preview") << argb;
    QTest::newRow("rgb32 zoomed out, ants") << 0.37 << QPointF(-3, 2) << QPoint(7, 3) << true << QString() << rgb;
    QTest::newRow("rgb32 floating piece") << 2.3 << QPointF(0.4, -0.3) << QPoint() << false << QString("piece") << rgb;
    QTest::newRow("preview magnified") << 7.0 << QPointF(3, 2) << QPoint(1, 4) << false << QString("preview") << argb;
}

void TestCanvasView::imageFramesMatchPlainPainting()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, move);
    QFETCH(QPoint, offset);
    QFETCH(bool, ants);
    QFETCH(QString, extra);
    QFETCH(int, format);
    const QSize widget(150, 110);
    CanvasFixture f(widget, translucent_picture(QSize(61, 43)));
    f.host->hide(); // painted only by render()
    f.canvas->zoom(zoom);
    f.canvas->translate(move);
    if (ants)
        select_rect(f.canvas, QRect(5, 4, 30, 20));
    QImage preview;
    const QRect previewRect(12, 9, 20, 16);
    if (extra == "preview") {
        preview = translucent_picture(QSize(10, 8)).mirrored();
        f.canvas->setPreview(preview, previewRect);
    }
    QImage piece;
    const QPoint pieceAt(20, 10);
    if (extra == "piece") {
        piece = filled_image(QSize(9, 7), 0x80402010);
        f.canvas->floatPiece(piece, pieceAt);
    }
    // The centre of the visible part lies inside the image, so the direct writes below stay within
    // its rows.
    const QPoint dab = f.canvas->visibleImageRect().center();
    // The four steps run on one canvas and build on each other: "shown again" changes nothing
    // after the second repaint, so the canvas has a frame it could reuse.
    for (const char* step : {"first", "pixel changed", "shown again", "one thread"}) {
        if (QByteArray(step) == "pixel changed")
            reinterpret_cast<quint32*>(f.canvas->image().scanLine(dab.y()))[dab.x()] = 0x80102030;
        // A picture changed since the last repaint, written on one thread.
        std::optional<ThreadCountCap> cap;
        // The cap sits in an optional so that it exists in the last step only. It is made before
        // the render and lasts until the end of that pass of the loop.
        if (QByteArray(step) == "one thread") {
            cap.emplace(1);
            reinterpret_cast<quint32*>(f.canvas->image().scanLine(dab.y()))[dab.x()] = 0xff302010;
        }
        // The target has 5 columns to the right of the widget and 4 rows below it, besides the
        // offset. Its rows are longer than the widget's, so code that took one for the other would
        // write to the wrong places.
        QImage target(widget + QSize(offset.x() + 5, offset.y() + 4), QImage::Format(format));
        target.fill(0xff123456);
        f.canvas->render(&target, offset);
        const QImage actual = target.copy(QRect(offset, widget)).convertToFormat(QImage::Format_RGB32);
        const QString difference
            = testutil::imageDifference(actual, plain_painting(f.canvas, preview, previewRect, piece, pieceAt));
        QVERIFY2(difference.isEmpty(), qPrintable(QString(step) + ": " + difference));
    }
}

// Transparent pixels show the checkerboard, fixed to the widget; translucent
// ones are composed over it; opaque pixels and the grey margin are exactly as
// without it. At whole-pixel views, where each widget pixel's image pixel
// follows from the view alone.
void TestCanvasView::checkerboardUnderTransparentPixelsOnly_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("move");
    QTest::addColumn<bool>("preview");
    QTest::newRow("1:1") << 1.0 << QPointF() << false;
    QTest::newRow("1:1 scrolled") << 1.0 << QPointF(-3, 5) << false;
    QTest::newRow("magnified") << 2.0 << QPointF() << false;
    QTest::newRow("magnified, scrolled") << 2.0 << QPointF(1, -4) << false;
    QTest::newRow("under a preview") << 1.0 << QPointF(-3, 5) << true;
    QTest::newRow("under a preview, magnified") << 2.0 << QPointF(1, -4) << true;
}

void TestCanvasView::checkerboardUnderTransparentPixelsOnly()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, move);
    QFETCH(bool, preview);
    QImage picture = filled_image(QSize(40, 30), 0xff2040c0);
    QPainter painter(&picture);
    // Source mode replaces pixels together with their alpha. With the default mode a transparent
    // fill would change nothing, and the half-transparent black would merely darken the blue.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(10, 10, 10, 8), Qt::transparent);
    painter.fillRect(QRect(30, 0, 5, 30), QColor(0, 0, 0, 128));
    painter.end();
    CanvasFixture f(QSize(100, 80), picture);
    f.canvas->zoom(zoom);
    f.canvas->translate(move);
    // The preview is the picture itself over its own rectangle, so the same expected colours hold
    // with and without it.
    if (preview)
        f.canvas->setPreview(picture, picture.rect());
    const QRectF view = f.canvas->viewRect();
    // The loop below derives each widget pixel's image pixel from the view without rounding it,
    // which is right only while the origin is whole.
    QCOMPARE(view.topLeft(), QPointF(std::round(view.x()), std::round(view.y())));

    QImage frame(f.canvas->size(), QImage::Format_ARGB32_Premultiplied);
    f.canvas->render(&frame);
    int holes = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Floor instead of a cast, because positions left of or above the image are negative.
            // At zoom 2 with the view at -5, widget column 9 is at -0.5: floor gives -1, outside,
            // while a cast would give 0, inside.
            const QPoint at(int(std::floor(x / zoom + view.x())), int(std::floor(y / zoom + view.y())));
            const quint32 shown = frame.pixel(x, y);
            const quint32 under = (x / 8 + y / 8) % 2 ? 0xffccccccu : 0xffffffffu;
            const QString where = QString("widget (%1, %2): %3").arg(x).arg(y).arg(shown, 8, 16);
            if (!picture.rect().contains(at)) {
                QVERIFY2(shown == QColor(Qt::gray).rgb(), qPrintable(where));
                continue;
            }
            const quint32 pixel = picture.pixel(at);
            if (qAlpha(pixel) == 255) {
                QVERIFY2(shown == pixel, qPrintable(where));
            } else if (qAlpha(pixel) == 0) {
                QVERIFY2(shown == under, qPrintable(where));
                ++holes;
            } else {
                // Black at alpha 128 over the square.
                const double expected = qRed(under) * (255 - 128) / 255.0;
                QVERIFY2(std::abs(qRed(shown) - expected) <= 1 && qRed(shown) == qGreen(shown)
                             && qRed(shown) == qBlue(shown),
                         qPrintable(where));
            }
        }
    // The transparent patch is 10 x 8, so at 1:1 it shows as 80 widget pixels and at 2x as 320.
    // The test would otherwise pass even if that branch were never reached.
    QVERIFY(holes >= 80);
}

void TestCanvasView::doubleDensityFramePaintsEveryDevicePixel_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("move");
    QTest::newRow("1:1") << 1.0 << QPointF();
    QTest::newRow("1:1 scrolled") << 1.0 << QPointF(-7, 4);
    QTest::newRow("magnified") << 2.0 << QPointF(1, -4);
}

// A frame of two device pixels per widget pixel: no device pixel keeps what
// was there before, and each shows what the widget pixel it lies in shows in
// a plain painting at one device pixel per widget pixel. Opaque picture,
// whole-pixel views: a widget pixel then shows one colour.
void TestCanvasView::doubleDensityFramePaintsEveryDevicePixel()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, move);
    const QSize widget(100, 80);
    CanvasFixture f(widget, pictures::ramps(QSize(40, 30)));
    f.host->hide(); // painted only by render()
    f.canvas->zoom(zoom);
    f.canvas->translate(move);
    const QRectF view = f.canvas->viewRect();
    QCOMPARE(view.topLeft(), QPointF(std::round(view.x()), std::round(view.y())));
    const QImage plain = plain_painting(f.canvas, QImage(), QRect(), QImage(), QPoint());
    QImage frame(widget * 2, QImage::Format_ARGB32_Premultiplied);
    // With this ratio the 200 x 160 frame counts as 100 x 80 widget pixels, so render() fills all
    // of it with the canvas.
    frame.setDevicePixelRatio(2);
    frame.fill(0xff00ff00u);
    f.canvas->render(&frame);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const quint32 shown = frame.pixel(x, y);
            // Device pixels 0 and 1 both belong to widget pixel 0, 2 and 3 to widget pixel 1,
            // hence the integer halves.
            QVERIFY2(shown == plain.pixel(x / 2, y / 2),
                     qPrintable(QString("device (%1, %2): %3, expected %4")
                                    .arg(x).arg(y).arg(shown, 8, 16).arg(plain.pixel(x / 2, y / 2), 8, 16)));
        }
}

// A repaint of a region of two separate rectangles paints them as a plain
// painting of the whole frame does and leaves every pixel outside them as it was.
void TestCanvasView::repaintOfTwoRectanglesWritesOnlyThem()
{
    const QSize widget(160, 120);
    CanvasFixture f(widget, translucent_picture(QSize(60, 40)));
    f.host->hide(); // painted only by render()
    f.canvas->zoom(2.0);
    const QRectF view = f.canvas->viewRect();
    QCOMPARE(view.topLeft(), QPointF(std::round(view.x()), std::round(view.y())));
    select_rect(f.canvas, QRect(5, 4, 30, 20));
    const QImage plain = plain_painting(f.canvas, QImage(), QRect(), QImage(), QPoint());
    // The rectangles touch neither in x nor in y. Their bounding box also holds pixels of neither,
    // such as (60, 40), and a repaint of the whole box would overwrite those.
    const QRegion region = QRegion(QRect(3, 5, 40, 30)) + QRegion(QRect(90, 60, 45, 35));
    QImage frame(widget, QImage::Format_ARGB32_Premultiplied);
    frame.fill(0xff00ff00u);
    // Rendering starts at the region's top-left: placed there, every widget
    // pixel lands on the frame's pixel of the same place.
    f.canvas->render(&frame, region.boundingRect().topLeft(), region);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Inside the region the ants count too, as the plain painting was made with the
            // canvas's current phase. Outside it, the green fill must be untouched.
            const quint32 expected = region.contains(QPoint(x, y)) ? plain.pixel(x, y) : 0xff00ff00u;
            QVERIFY2(frame.pixel(x, y) == expected,
                     qPrintable(QString("widget (%1, %2): %3, expected %4")
                                    .arg(x).arg(y).arg(frame.pixel(x, y), 8, 16).arg(expected, 8, 16)));
        }
}

// Makes the application object that widgets need and runs the slots. The class is declared in a
// .cpp file, so the moc output for its Q_OBJECT is included below, after the declaration it refers
// to.
QTEST_MAIN(TestCanvasView)
#include "tst_canvas_view.moc"
