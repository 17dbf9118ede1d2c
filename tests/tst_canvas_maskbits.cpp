#include "canvasfixture.h"
#include "maskbits.h"
#include "testutil.h"

#include <QBitmap>
#include <QPainter>
#include <QtTest>

namespace {

// Pixels (x + 2 * y) % 3 == 0 and the first `run` pixels of row 0 in index 1,
// the rest in index 0, of a 1-bit image in `format` with colours `zero` and `one`.
QImage two_colour_image(const QSize& size, QImage::Format format, QRgb zero, QRgb one, int run)
{
    QImage image(size, format);
    image.setColor(0, zero);
    image.setColor(1, one);
    image.fill(0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if ((x + 2 * y) % 3 == 0 || (y == 0 && x < run))
                image.setPixel(x, y, 1);
    return image;
}

// Whether `bits` marks exactly the pixels of `region`, the reading every clip
// to the selection uses; empty when it does, else the first pixel that differs.
QString differs_from_region(const MaskBits& bits, const QRegion& region)
{
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.isSelected(x, y) != region.contains(QPoint(x, y)))
                return QString("pixel (%1, %2) selected: %3").arg(x).arg(y).arg(bits.isSelected(x, y));
    return QString();
}

} // namespace

class TestCanvasMaskBits : public QObject
{
    Q_OBJECT

private slots:
    void readsAsRegionDoes_data();
    void readsAsRegionDoes();
    void nullMask();
};

void TestCanvasMaskBits::readsAsRegionDoes_data()
{
    QTest::addColumn<QBitmap>("mask");
    const QRgb white = QColor(Qt::white).rgb();
    const QRgb black = QColor(Qt::black).rgb();
    const QSize size(45, 7);

    QBitmap painted(size);
    painted.fill(Qt::color0);
    QPainter painter(&painted);
    painter.fillRect(3, 1, 30, 4, Qt::color1);
    painter.end();
    QTest::newRow("painted bitmap") << painted;
    QBitmap full(QSize(64, 3));
    full.fill(Qt::color1);
    QTest::newRow("filled, whole words") << full;
    QBitmap none(size);
    none.fill(Qt::color0);
    QTest::newRow("cleared") << none;
    QImage inverted = painted.toImage();
    inverted.invertPixels();
    QTest::newRow("inverted: padding bits set") << QBitmap::fromImage(inverted);
    const struct {
        const char* name;
        QImage::Format format;
        QRgb zero, one;
    } images[] = {
        {"LSB white, black", QImage::Format_MonoLSB, white, black},
        {"LSB black, white", QImage::Format_MonoLSB, black, white},
        {"MSB white, black", QImage::Format_Mono, white, black},
        {"LSB red, blue", QImage::Format_MonoLSB, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"LSB black, red", QImage::Format_MonoLSB, black, qRgb(255, 0, 0)},
        {"LSB equally dark", QImage::Format_MonoLSB, qRgb(90, 90, 90), qRgb(90, 90, 90)},
    };
    for (const auto& row : images) {
        const QImage image = two_colour_image(QSize(33, 5), row.format, row.zero, row.one, 20);
        QTest::newRow(row.name) << QBitmap::fromImage(image);
    }
    QImage colour(size, QImage::Format_ARGB32_Premultiplied);
    colour.fill(0xffffffff);
    colour.setPixel(44, 6, 0xff000000);
    QTest::newRow("from a colour image, last pixel") << QBitmap::fromImage(colour);
}

// Selected pixels, their count, emptiness and the way back to a bitmap
// against QRegion(QBitmap), whatever colours the bitmap was made from; the
// rows are the bitmap's own pixels, not a copy.
void TestCanvasMaskBits::readsAsRegionDoes()
{
    QFETCH(QBitmap, mask);
    const QRegion region(mask);
    const MaskBits bits(mask);
    QCOMPARE(bits.image().format(), QImage::Format_MonoLSB);
    QCOMPARE(bits.image().size(), mask.size());
    const QString difference = differs_from_region(bits, region);
    if (!difference.isEmpty())
        QFAIL(qPrintable(difference));
    int area = 0;
    for (const QRect& rect : region)
        area += rect.width() * rect.height();
    QCOMPARE(bits.count(), area);
    QCOMPARE(bits.isEmpty(), region.isEmpty());
    QCOMPARE(bits.image().constBits(), mask.toImage().constBits());
    QVERIFY((QRegion(QBitmap::fromImage(bits.image())) ^ region).isEmpty());
}

void TestCanvasMaskBits::nullMask()
{
    const MaskBits bits{QBitmap()};
    QVERIFY(bits.isNull());
    QVERIFY(bits.isEmpty());
    QCOMPARE(bits.count(), 0);
}

QTEST_MAIN(TestCanvasMaskBits)
#include "tst_canvas_maskbits.moc"
