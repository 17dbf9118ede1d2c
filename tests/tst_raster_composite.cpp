/*
 * Checks the layer compositor in three ways: against a reference that computes the blend formulas,
 * with two levels of tolerance; against QPainter and known pictures, exactly; and against itself,
 * where bands and partial rectangles must give the pixels of one whole pass. Layers are built from
 * seeded random pictures, so a failure repeats with the same pixels. Lists run from the bottom
 * layer to the top one, and most tests go through one helper that allocates and prefills the
 * target.
 */
#include "blendreference.h"
#include "compositeinbands.h"
#include "compositelayers.h"
#include "handmadepictures.h"
#include "testutil.h"

#include <QPainter>
#include <QtTest>

namespace {

Layer layer_of(const QImage& image, BlendMode mode = BlendMode::Normal, qreal opacity = 1.0, bool visible = true)
{
    Layer layer;
    layer.image = image;
    layer.blendMode = mode;
    layer.opacity = opacity;
    layer.visible = visible;
    return layer;
}

// Prefills the target with 0x5a bytes, so a pixel the compositor leaves alone is recognisable
// instead of holding chance memory. The first layer sets the size, so the list must not be empty.
// A null rectangle, the default, stands for the whole target.
QImage composited(const QList<Layer>& layers, const QRect& rect = QRect())
{
    QImage target(layers.first().image.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(0x5a5a5a5a);
    composite_layers(layers, rect.isNull() ? target.rect() : rect, &target);
    return target;
}

// Fails the test unless `actual` is within `levels` of `expected` in every channel.
void compare_within(const QImage& actual, const QImage& expected, int levels)
{
    QPoint where;
    const int difference = blendreference::largest_difference(actual, expected, &where);
    if (difference > levels) {
        const quint32 a = reinterpret_cast<const quint32*>(actual.constScanLine(where.y()))[where.x()];
        const quint32 e = reinterpret_cast<const quint32*>(expected.constScanLine(where.y()))[where.x()];
        // QFAIL returns from this helper only: the test is marked as failed, but its caller goes
        // on with its next statement. Code after a call must therefore not rely on the comparison
        // having passed.
        QFAIL(qPrintable(QStringLiteral("%1 levels apart at (%2, %3): %4, expected %5")
                             .arg(difference)
                             .arg(where.x())
                             .arg(where.y())
                             .arg(a, 8, 16, QLatin1Char('0'))
                             .arg(e, 8, 16, QLatin1Char('0'))));
    }
}

// `image` with runs of its pixels (1 to 40 long) made opaque and, with
// `clear`, other runs made transparent: vectors of pixels of every kind, and
// of mixed kinds, at every alignment.
QImage with_runs(QImage image, bool clear)
{
    // A fixed start value gives the same runs in every call, whatever the picture.
    quint32 state = 7;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width();) {
            state = state * 1664525u + 1013904223u;
            // The top byte picks the length and the bits above the lowest eight pick the kind. The
            // first state is 7 * 1664525 + 1013904223 = 1025555898: its top byte is 61, so the run
            // is 1 + 61 % 40 = 22 pixels, and 4006077 % 3 = 0 makes them opaque.
            const int run = 1 + int(state >> 24) % 40;
            const quint32 kind = (state >> 8) % 3;
            // This loop advances x itself, which is why the loop around it has no step. A run is
            // cut at the end of the row. Raising alpha to 255 keeps a pixel valid as
            // premultiplied, since no channel can exceed it; kind 2, and kind 1 without `clear`,
            // leave the pixels alone.
            for (int end = std::min(x + run, image.width()); x < end; ++x) {
                if (kind == 0)
                    line[x] |= 0xff000000u;
                else if (kind == 1 && clear)
                    line[x] = 0;
            }
        }
    }
    return image;
}

} // namespace

// Lets the test tables hold a BlendMode: addColumn and QFETCH pass values by their meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(BlendMode)

class TestComposite : public QObject
{
    Q_OBJECT

private slots:
    void everyModeIsWithinTwoLevelsOfTheFormulas_data();
    void everyModeIsWithinTwoLevelsOfTheFormulas();
    void everyModeOverEveryPairOfLevels_data();
    void everyModeOverEveryPairOfLevels();
    void normalAtFullOpacityIsWhatAPainterDraws();
    void aLayerAloneIsItsOwnPixels_data();
    void aLayerAloneIsItsOwnPixels();
    void hiddenLayersAndOpacity();
    void writesOnlyItsRectangle();
    void bandsGiveTheSamePixels();
    void anyRectangleGivesThePixelsOfTheWhole_data();
    void anyRectangleGivesThePixelsOfTheWhole();
};

void TestComposite::everyModeIsWithinTwoLevelsOfTheFormulas_data()
{
    QTest::addColumn<BlendMode>("mode");
    QTest::addColumn<qreal>("opacity");
    for (int i = 0; i < blendModeCount; ++i) {
        const BlendMode mode = BlendMode(i);
        for (const qreal opacity : {1.0, 0.61, 0.2})
            QTest::addRow("%s at %g", blend_mode_name(mode), opacity) << mode << opacity;
    }
}

// Random pixels of every alpha over random backdrops of every alpha; an odd
// width leaves a tail of pixels after the last group of four.
void TestComposite::everyModeIsWithinTwoLevelsOfTheFormulas()
{
    QFETCH(BlendMode, mode);
    QFETCH(qreal, opacity);
    // The upper layer's seed starts at 2 and grows with the mode, so it never equals the
    // backdrop's seed 1 and each mode gets its own source picture.
    const QList<Layer> layers = {layer_of(random_premultiplied(67, 41, 1)),
                                 layer_of(random_premultiplied(67, 41, 2 + int(mode)), mode, opacity)};
    compare_within(composited(layers), blendreference::composite_stack(layers), 2);
}

void TestComposite::everyModeOverEveryPairOfLevels_data()
{
    QTest::addColumn<BlendMode>("mode");
    for (int i = 0; i < blendModeCount; ++i)
        QTest::newRow(blend_mode_name(BlendMode(i))) << BlendMode(i);
}

// Opaque greys and colours of every level against every level, where the
// formulas' branches (0, 0.25, 0.5, 1) and divisions lie, then the same
// colours at half alpha.
void TestComposite::everyModeOverEveryPairOfLevels()
{
    QFETCH(BlendMode, mode);
    for (const quint32 alpha : {255u, 128u}) {
        QImage backdrop(256, 256, QImage::Format_ARGB32_Premultiplied);
        QImage source(256, 256, QImage::Format_ARGB32_Premultiplied);
        for (quint32 y = 0; y < 256; ++y)
            for (quint32 x = 0; x < 256; ++x) {
                // Rounds to the nearest level and never exceeds alpha: at alpha 128, level 255
                // gives (32640 + 127) / 255 = 128 and level 3 gives 511 / 255 = 2. setPixel stores
                // the word as it is in this format, so the channels must be premultiplied
                // beforehand.
                const auto premultiply = [alpha](quint32 v) { return (v * alpha + 127) / 255; };
                // Backdrop: level y in red, its mirror in green, a third in blue.
                backdrop.setPixel(int(x), int(y),
                                  alpha << 24 | premultiply(y) << 16 | premultiply(255 - y) << 8 | premultiply(y / 3));
                // Multiplying by 7, an odd number, modulo 256 visits each level once, so green
                // meets every pair of levels just as red does, in another order. Blue pairs all
                // source levels with backdrop levels 0 to 85 only.
                source.setPixel(int(x), int(y),
                                alpha << 24 | premultiply(x) << 16 | premultiply((x * 7) % 256) << 8 | premultiply(255 - x));
            }
        const QList<Layer> layers = {layer_of(backdrop), layer_of(source, mode)};
        compare_within(composited(layers), blendreference::composite_stack(layers), 2);
    }
}

void TestComposite::normalAtFullOpacityIsWhatAPainterDraws()
{
    QList<Layer> layers;
    QImage painted(53, 29, QImage::Format_ARGB32_Premultiplied);
    // The painter must start from transparency, as the compositor does, or the lowest layer would
    // be mixed with undefined pixels.
    painted.fill(0);
    QPainter painter(&painted);
    for (quint32 seed = 10; seed < 14; ++seed) {
        layers << layer_of(random_premultiplied(53, 29, seed));
        painter.drawImage(0, 0, layers.last().image);
    }
    // Painting has to be finished before the image is read. The comparison is exact here, without
    // the two levels allowed against the formulas.
    painter.end();
    COMPARE_IMAGES(composited(layers), painted);
}

void TestComposite::aLayerAloneIsItsOwnPixels_data()
{
    // Borrows the other test's rows, one per mode; both tests fetch only the `mode` column.
    everyModeOverEveryPairOfLevels_data();
}

// Over transparency every mode shows the layer as it is.
void TestComposite::aLayerAloneIsItsOwnPixels()
{
    QFETCH(BlendMode, mode);
    const QImage image = random_premultiplied(31, 17, 20);
    COMPARE_IMAGES(composited({layer_of(image, mode)}), image);
    // Under a hidden layer and over one at no opacity, too.
    COMPARE_IMAGES(composited({layer_of(random_premultiplied(31, 17, 21), BlendMode::Normal, 0.0), layer_of(image, mode),
                               layer_of(random_premultiplied(31, 17, 22), BlendMode::Normal, 1.0, false)}),
                   image);
}

// Mixes a hidden layer and one at opacity 0 in among visible ones at full and partial opacity, so
// skipping a layer must not disturb those above it.
void TestComposite::hiddenLayersAndOpacity()
{
    const QList<Layer> layers = {
        layer_of(random_premultiplied(45, 33, 30), BlendMode::Normal, 0.8),
        layer_of(random_premultiplied(45, 33, 31), BlendMode::Multiply, 1.0, false),
        layer_of(random_premultiplied(45, 33, 32), BlendMode::Screen, 0.5),
        layer_of(random_premultiplied(45, 33, 33), BlendMode::Normal, 0.3),
        layer_of(random_premultiplied(45, 33, 34), BlendMode::Difference, 0.0),
        layer_of(random_premultiplied(45, 33, 35), BlendMode::Normal, 1.0),
    };
    compare_within(composited(layers), blendreference::composite_stack(layers), 2);

    // With no visible layer the result must be transparent, not the helper's prefill: the
    // compositor has to clear its rectangle even when there is nothing to draw.
    QImage transparent(45, 33, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(0);
    COMPARE_IMAGES(composited({layer_of(random_premultiplied(45, 33, 36), BlendMode::Normal, 1.0, false)}), transparent);
}

void TestComposite::writesOnlyItsRectangle()
{
    const QList<Layer> layers = {layer_of(random_premultiplied(40, 30, 40)),
                                 layer_of(random_premultiplied(40, 30, 41), BlendMode::Overlay, 0.7)};
    // Covers columns 3 to 23 and rows 2 to 10, leaving a margin on all four sides where a stray
    // write would replace the prefill.
    const QRect rect(3, 2, 21, 9);
    const QImage partial = composited(layers, rect);
    const QImage reference = blendreference::composite_stack(layers);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (!rect.contains(x, y))
                QCOMPARE(reinterpret_cast<const quint32*>(partial.constScanLine(y))[x], 0x5a5a5a5au);
    compare_within(partial.copy(rect), reference.copy(rect), 2);
    // Clipped to the target.
    const QImage clipped = composited(layers, QRect(30, 25, 100, 100));
    // Of the 100 x 100 rectangle only 10 x 5 pixels lie on the 40 x 30 target.
    compare_within(clipped.copy(30, 25, 10, 5), reference.copy(30, 25, 10, 5), 2);
    // Column 35 is within the rectangle's columns and row 24 is directly above its top, so
    // clipping must not have moved the start upwards.
    QCOMPARE(reinterpret_cast<const quint32*>(clipped.constScanLine(24))[35], 0x5a5a5a5au);
}

void TestComposite::bandsGiveTheSamePixels()
{
    QList<Layer> layers;
    // Stacks every mode once, alternating full and 0.8 opacity, so one comparison covers them all.
    for (int i = 0; i < blendModeCount; ++i)
        layers << layer_of(random_premultiplied(700, 500, quint32(50 + i)), BlendMode(i), i % 2 ? 0.8 : 1.0);
    // Left unfilled on purpose of the check: each pixel must be written by some band to match.
    QImage banded(700, 500, QImage::Format_ARGB32_Premultiplied);
    composite_in_bands(layers, banded.rect(), &banded);
    COMPARE_IMAGES(banded, composited(layers));
}

void TestComposite::anyRectangleGivesThePixelsOfTheWhole_data()
{
    QTest::addColumn<BlendMode>("mode");
    QTest::addColumn<qreal>("opacity");
    for (int i = 0; i < blendModeCount; ++i)
        for (const qreal opacity : {1.0, 0.7})
            QTest::addRow("%s at %g", blend_mode_name(BlendMode(i)), opacity) << BlendMode(i) << opacity;
}

// A pixel of the composite depends only on the layers' pixels at its place:
// not on where the rectangle starts or ends, nor on whether the pixels
// beside it are opaque, transparent or neither. The picture is tall enough
// that its rows go through the layers in several parts.
void TestComposite::anyRectangleGivesThePixelsOfTheWhole()
{
    QFETCH(BlendMode, mode);
    QFETCH(qreal, opacity);
    const int width = 83;
    // Only the upper layer gets cleared runs; the backdrop keeps its random pixels apart from the
    // opaque runs.
    const QList<Layer> layers = {layer_of(with_runs(random_premultiplied(width, 1200, 60), false)),
                                 layer_of(with_runs(random_premultiplied(width, 1200, 61 + quint32(mode)), true), mode,
                                          opacity)};
    const QImage whole = composited(layers);
    // Ties the whole picture to the formulas first; the parts below are then held to it exactly.
    compare_within(whole, blendreference::composite_stack(layers), 2);
    QImage part(whole.size(), QImage::Format_ARGB32_Premultiplied);
    // Seventeen left edges with five widths each shift where groups of pixels begin and end. The
    // last width always reaches the right edge, and the top moves down five rows per step, from
    // row 3 to row 83.
    for (int left = 0; left < 17; ++left)
        for (const int partWidth : {1, 7, 16, 33, width - left}) {
            const QRect rect(left, 3 + 5 * left, partWidth, 40);
            // The target is reused, so it holds undefined pixels and those of earlier, overlapping
            // rectangles. The compositor must replace them, not blend over them.
            composite_layers(layers, rect, &part);
            COMPARE_IMAGES(part.copy(rect), whole.copy(rect));
        }
}

// Needs no window system: the painting here goes into QImages and draws no text.
QTEST_GUILESS_MAIN(TestComposite)
#include "tst_raster_composite.moc"
