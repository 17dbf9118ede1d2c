#include "roundpen.h"
#include "strokecoverage.h"

#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Segment
{
    QPointF from;
    QPointF to;
};

// The distance from (x, y) to the segment, by the nearest of its ends or
// its foot on the segment's line.
double distance(const Segment& s, double x, double y)
{
    const QPointF d = s.to - s.from;
    const double length = std::hypot(d.x(), d.y());
    const double toFrom = std::hypot(x - s.from.x(), y - s.from.y());
    if (length == 0)
        return toFrom;
    const double along = ((x - s.from.x()) * d.x() + (y - s.from.y()) * d.y()) / length;
    if (along <= 0)
        return toFrom;
    if (along >= length)
        return std::hypot(x - s.to.x(), y - s.to.y());
    return std::abs((x - s.from.x()) * d.y() - (y - s.from.y()) * d.x()) / length;
}

// The pen's coverage (0..1) at distance d: full to `inner`, smoothstep down
// to nothing at the radius.
double coverage(double d, double radius, bool soft)
{
    const double inner = soft ? radius / 2 : radius;
    if (d <= inner)
        return 1;
    if (d >= radius)
        return 0;
    const double s = (radius - d) / (radius - inner);
    return s * s * (3 - 2 * s);
}

// What the pen says of row y from x = left on, `count` pixels: 255 in the
// row's full run, its coverage (asked for the whole run at once) elsewhere
// in the run, nothing outside.
std::vector<int> pen_row(const RoundPen& pen, int y, int left, int count)
{
    std::vector<int> row(size_t(count), 0);
    const RoundPen::Run run = pen.run(y);
    if (run.first > run.last)
        return row;
    std::vector<uchar> bytes(size_t(run.last - run.first + 1));
    pen.coverage(run.first, y, int(bytes.size()), bytes.data());
    for (int x = run.first; x <= run.last; ++x) {
        const bool full = x >= run.fullFirst && x <= run.fullLast;
        row[size_t(x - left)] = full ? 255 : bytes[size_t(x - run.first)];
    }
    return row;
}

std::vector<Segment> segments()
{
    return {{{40.25, 30.5}, {43.75, 31.0}},   {{40.0, 40.0}, {40.0, 40.0}},  {{10.3, 70.9}, {90.1, 12.2}},
            {{50.0, 20.0}, {50.0, 80.0}},     {{20.0, 50.0}, {80.0, 50.0}},  {{33.3, 33.3}, {36.1, 77.7}},
            {{60.5, 60.5}, {61.0, 60.5}},     {{-5.0, 20.0}, {30.0, -8.0}}};
}

} // namespace

// The round pen's runs and coverage, and a stroke claimed through them,
// against the distance to the segment.
class TestRasterRoundPen : public QObject
{
    Q_OBJECT

private slots:
    void coverageFollowsTheDistance_data();
    void coverageFollowsTheDistance();
    void strokeErasesAsOnePass_data();
    void strokeErasesAsOnePass();
};

void TestRasterRoundPen::coverageFollowsTheDistance_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<bool>("soft");
    for (const double diameter : {1.0, 2.0, 7.0, 30.0, 61.5}) {
        QTest::addRow("hard %g", diameter) << diameter << false;
        QTest::addRow("soft %g", diameter) << diameter << true;
    }
}

// Hard: covered exactly where the centre lies within the radius (but for
// centres a hair from the edge, where rounding may go either way); soft:
// within half a level of the smoothstep of the distance. Nothing is covered
// outside bounds().
void TestRasterRoundPen::coverageFollowsTheDistance()
{
    QFETCH(double, diameter);
    QFETCH(bool, soft);
    const double radius = std::max(diameter, 1.0) / 2;
    for (const Segment& segment : segments()) {
        const RoundPen pen(segment.from, segment.to, diameter, soft);
        const QRect around = pen.bounds().adjusted(-3, -3, 3, 3);
        for (int y = around.top(); y <= around.bottom(); ++y) {
            const std::vector<int> row = pen_row(pen, y, around.left(), around.width());
            for (int x = around.left(); x <= around.right(); ++x) {
                const double d = distance(segment, x, y);
                const int got = row[size_t(x - around.left())];
                const QString where = QString("(%1, %2) at distance %3: %4").arg(x).arg(y).arg(d).arg(got);
                if (!pen.bounds().contains(x, y))
                    QVERIFY2(got == 0, qPrintable(where));
                if (std::abs(d - radius) < 1e-9 || (soft && std::abs(d - radius / 2) < 1e-9))
                    continue;
                QVERIFY2(std::abs(got - coverage(d, radius, soft) * 255) <= 0.5 + 1e-6, qPrintable(where));
            }
        }
    }
}

void TestRasterRoundPen::strokeErasesAsOnePass_data()
{
    QTest::addColumn<bool>("soft");
    QTest::addColumn<double>("opacity");
    QTest::newRow("hard, full") << false << 1.0;
    QTest::newRow("hard, 50 %") << false << 0.5;
    QTest::newRow("soft, full") << true << 1.0;
    QTest::newRow("soft, 30 %") << true << 0.3;
}

// A stroke of many short segments that doubles back over itself, each
// claimed and drawn as the eraser does: every pixel ends as one pass of the
// stroke's largest coverage there takes it, alpha (1 - opacity c), within the
// roundings of its steps; the layers hold nothing outside the picture.
void TestRasterRoundPen::strokeErasesAsOnePass()
{
    QFETCH(bool, soft);
    QFETCH(double, opacity);
    const QSize size(97, 83);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff000000);
    StrokeCoverage stroke;
    QVERIFY(stroke.start(size));
    std::vector<Segment> path;
    QPointF last(-4.5, 20.25);
    for (int i = 1; i <= 60; ++i) {
        const double t = i / 60.0;
        const QPointF next(-4.5 + 110 * std::sin(t * 3.1), 20.25 + 50 * t + 8 * std::sin(t * 17));
        path.push_back({last, next});
        last = next;
    }
    path.push_back({last, QPointF(30.0, 30.0)});
    const double diameter = 23;
    for (const Segment& segment : path) {
        QPoint topLeft;
        const QImage layer = stroke.claim(RoundPen(segment.from, segment.to, diameter, soft), opacity, 0xff000000,
                                          &topLeft);
        QVERIFY(QRect(topLeft, layer.size()).isEmpty() || picture.rect().contains(QRect(topLeft, layer.size())));
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(topLeft, layer);
    }
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double most = 0;
            for (const Segment& segment : path)
                most = std::max(most, coverage(distance(segment, x, y), diameter / 2, soft));
            const double expected = 255 * (1 - opacity * std::round(most * 255) / 255);
            const int alpha = qAlpha(picture.pixel(x, y));
            QVERIFY2(std::abs(alpha - expected) <= 2,
                     qPrintable(QString("(%1, %2): %3, not %4").arg(x).arg(y).arg(alpha).arg(expected)));
        }
}

QTEST_MAIN(TestRasterRoundPen)
#include "tst_raster_roundpen.moc"
