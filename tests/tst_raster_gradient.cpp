/*
 * Paints linear and radial gradients into a prefilled image and compares each channel with a value
 * computed independently in double precision. The table supplies shapes and end points, including
 * ones outside the picture and ones that coincide. For every pixel a helper turns the position
 * into a parameter from 0 to 1, which the test uses to interpolate between the two colours; pixels
 * outside the painted area must keep the prefill.
 */
#include "paintgradient.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(GradientShape)

namespace {

// Its alpha is 0x12, while the gradient's alpha runs between 0x80 and 0xff, so a correctly painted
// pixel can never be mistaken for an untouched one.
const quint32 untouched = 0x12345678;

// The gradient's parameter at (x, y), as the formula gives it.
double parameter(GradientShape shape, const QPoint& start, const QPoint& end, int x, int y)
{
    const double dx = end.x() - start.x();
    const double dy = end.y() - start.y();
    const double px = x - start.x();
    const double py = y - start.y();
    // Coinciding points would divide by zero below, so that case is settled first: 0 at the point
    // itself, 1 everywhere else.
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0)
        return px == 0 && py == 0 ? 0.0 : 1.0;
    // Linear projects the pixel onto the line from start to end: from (20, 30) to (180, 30), a
    // pixel in column 100 gives 80 * 160 / 25600 = 0.5. Radial divides distances: from (97, 80) to
    // (160, 20) the radius is 87.
    const double t = shape == GradientShape::Linear ? (px * dx + py * dy) / length2
                                                    : std::hypot(px, py) / std::sqrt(length2);
    // Beyond either end the gradient continues in that end's colour.
    return std::clamp(t, 0.0, 1.0);
}

} // namespace

// The gradient's pixels against the formula, channel by channel.
class TestRasterGradient : public QObject
{
    Q_OBJECT

private slots:
    void pixelsFollowTheFormula_data();
    void pixelsFollowTheFormula();
};

void TestRasterGradient::pixelsFollowTheFormula_data()
{
    QTest::addColumn<GradientShape>("shape");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    const GradientShape linear = GradientShape::Linear;
    const GradientShape radial = GradientShape::Radial;
    QTest::newRow("linear, rightwards") << linear << QPoint(20, 30) << QPoint(180, 30);
    QTest::newRow("linear, leftwards and up") << linear << QPoint(190, 140) << QPoint(15, 9);
    QTest::newRow("linear, straight down") << linear << QPoint(50, 10) << QPoint(50, 150);
    // The parameter jumps from 0 to 1 between neighbouring columns, with no pixel in between.
    QTest::newRow("linear, one pixel") << linear << QPoint(100, 70) << QPoint(101, 70);
    // The squared length is about 4.7e12, too large for 32 bits, and the parameter stays near one
    // half over the whole picture.
    QTest::newRow("linear, from far outside") << linear << QPoint(-1048576, 524288) << QPoint(1048576, -3);
    QTest::newRow("radial, inside") << radial << QPoint(97, 80) << QPoint(160, 20);
    QTest::newRow("radial, left of the picture") << radial << QPoint(-40, 60) << QPoint(100, 70);
    QTest::newRow("radial, right of the picture") << radial << QPoint(300, 60) << QPoint(250, 100);
    QTest::newRow("radial, one pixel") << radial << QPoint(33, 44) << QPoint(33, 45);
    QTest::newRow("radial, far") << radial << QPoint(1048576, -1048576) << QPoint(-1048576, 1048576);
    QTest::newRow("start on the end") << linear << QPoint(60, 50) << QPoint(60, 50);
    QTest::newRow("radial, start on the end") << radial << QPoint(60, 50) << QPoint(60, 50);
}

// Inside the area every channel is within half a level (and the table's
// step) of from + (to - from) t; the start is `from` and the end `to`
// exactly; outside the area nothing changes.
void TestRasterGradient::pixelsFollowTheFormula()
{
    QFETCH(GradientShape, shape);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    const QRgb from = 0xffc8285a;
    const QRgb to = 0x800a3264;
    QImage image(211, 157, QImage::Format_ARGB32_Premultiplied);
    image.fill(untouched);
    const QRect area(3, 2, 203, 150);
    paint_gradient(image, area, shape, start, end, from, to);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QString where = QString("(%1, %2): %3").arg(x).arg(y).arg(line[x], 8, 16, QChar('0'));
            if (!area.contains(x, y)) {
                QVERIFY2(line[x] == untouched, qPrintable(where));
                continue;
            }
            const double t = parameter(shape, start, end, x, y);
            // The channels are compared as stored, alpha included. Halfway, red goes from 200 to
            // 10 and must be 105, while alpha's exact 191.5 admits 191 or 192.
            for (int shift = 0; shift < 32; shift += 8) {
                const double a = (from >> shift) & 0xff;
                const double b = (to >> shift) & 0xff;
                const double exact = a + (b - a) * t;
                const double got = (line[x] >> shift) & 0xff;
                // Half a level is for rounding to a byte; 255 / 4095 / 2, about 0.031, is half a
                // table step at the widest channel span; 1e-9 absorbs floating-point error.
                QVERIFY2(std::abs(got - exact) <= 0.5 + 255.0 / 4095 / 2 + 1e-9, qPrintable(where));
            }
        }
    }
    const auto pixel = [&](const QPoint& p) {
        return reinterpret_cast<const quint32*>(image.constScanLine(p.y()))[p.x()];
    };
    if (area.contains(start))
        QCOMPARE(pixel(start), from);
    // When both points coincide the shared pixel has parameter 0 and is `from`, so the end is not
    // checked.
    if (area.contains(end) && end != start)
        QCOMPARE(pixel(end), to);
}

QTEST_MAIN(TestRasterGradient)
#include "tst_raster_gradient.moc"
