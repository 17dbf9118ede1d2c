/*
 * Checks a Document made of several layers by comparing it with states kept or computed outside
 * it. normal_stack_reference() recomputes Normal stacks in floating point, StackState keeps whole
 * copies of the layers to compare after commands, undo and redo, and fresh_composite() blends the
 * document's layers anew to show whether the picture it hands out is stale. A typical test builds
 * the layers, calls start(), sets the active layer, takes a StackState, runs a command and
 * compares. Pixels are handled as stored, premultiplied, throughout.
 */
#include "compositelayers.h"
#include "document.h"
#include "history.h"
#include "rectmask.h"
#include "testutil.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

// A document's stack of layers: what it shows, what its commands do and
// undo, which layer the edits write, and that the cached composite follows
// every change.
class TestDocumentLayers : public QObject
{
    Q_OBJECT

private slots:
    void compositeShowsVisibleLayersWithOpacity_data();
    void compositeShowsVisibleLayersWithOpacity();
    void oneLayerShowsItsOwnPixels();
    void commandsUndoAndRedo_data();
    void commandsUndoAndRedo();
    void commandsThatCannotApplyChangeNothing();
    void editWritesOnlyTheActiveLayerInsideTheSelection();
    void replaceLayersChangesEveryLayerAsOneStep();
    void dabOnOneOfTenLayersKeepsItsTiles();
    void cachedCompositeFollowsEveryChange();
    void randomSessionsUndoAndRedoEveryState_data();
    void randomSessionsUndoAndRedoEveryState();
};

namespace {

const QSize pictureSize(20, 10);

// The seed fixes the picture. With opaque set, alpha is forced to 255 before premultiplying, which
// leaves the colours as drawn; otherwise alpha is random and many pixels are translucent.
QImage noise(const QSize& size, quint32 seed, bool opaque = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qPremultiply(random.generate() | (opaque ? 0xff000000 : 0));
    }
    return image;
}

// Pixels as stored, premultiplied.
QRgb raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// scanLine() detaches an image that shares its pixels, so writing here leaves other copies of it
// alone.
void set_raw(QImage& image, int x, int y, QRgb premultiplied)
{
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = premultiplied;
}

// The value is stored as given, so callers must pass it premultiplied: half-transparent blue goes
// in as 0x80000080, not 0x800000ff.
QImage solid(QRgb premultiplied)
{
    QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultiplied);
    return image;
}

Layer layer(const QImage& image, const QString& name, qreal opacity = 1.0, bool visible = true,
            BlendMode mode = BlendMode::Normal)
{
    Layer made;
    made.image = image;
    made.name = name;
    made.opacity = opacity;
    made.visible = visible;
    made.blendMode = mode;
    return made;
}

// Source-over of Normal layers in floating point, premultiplied, channel by
// channel: the oracle for what a stack of Normal layers shows.
QImage normal_stack_reference(const QList<Layer>& layers)
{
    // Takes its size from the first layer, so the list must not be empty and the layers must be of
    // one size. Blend modes are not looked at: a visible layer with another mode would give a
    // wrong reference.
    QImage out(layers.constFirst().image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            double c[4] = {0, 0, 0, 0}; // a, r, g, b in 0..1
            // The list runs from bottom to top, so the value gathered so far is what lies beneath
            // the next layer. With no visible layer the pixel stays fully transparent.
            for (const Layer& l : layers) {
                if (!l.visible)
                    continue;
                const QRgb p = raw(l.image, x, y);
                // Premultiplied colours fade together with alpha, so opacity scales all four
                // values.
                const double s[4] = {qAlpha(p) / 255.0 * l.opacity, qRed(p) / 255.0 * l.opacity,
                                     qGreen(p) / 255.0 * l.opacity, qBlue(p) / 255.0 * l.opacity};
                // The address difference is the channel's index, and alpha is taken from s, which
                // updating c does not disturb. Opaque red under half-transparent blue at opacity
                // 0.5: s[0] is 128 / 255 * 0.5 = 0.251, red becomes 0.749, blue 0.251 and alpha 1,
                // stored as 191, 64 and 255.
                for (double& channel : c)
                    channel = s[&channel - c] + channel * (1 - s[0]);
            }
            // Rounding happens once, after the last layer, so errors do not add up through the
            // stack.
            const auto level = [](double v) { return int(std::lround(v * 255)); };
            set_raw(out, x, y, qRgba(level(c[1]), level(c[2]), level(c[3]), level(c[0])));
        }
    }
    return out;
}

// The first pixel where `actual` and `expected` differ by more than
// `tolerance` levels in a channel; empty when none does.
QString difference_beyond(const QImage& actual, const QImage& expected, int tolerance)
{
    if (actual.size() != expected.size())
        return QString("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = raw(actual, x, y);
            const QRgb e = raw(expected, x, y);
            const int worst = std::max({std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                                        std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            if (worst > tolerance)
                return testutil::pixelDifference(x, y, testutil::hex32(a), testutil::hex32(e));
        }
    }
    return QString();
}

// A stack and its active layer as values, pixels copied, for comparing
// before and after a command.
struct StackState
{
    QList<Layer> layers;
    int active = 0;

    // copy() gives the state pixels of its own, so later writes to the document's layers cannot
    // reach it.
    static StackState of(const Document& document)
    {
        StackState state;
        for (const Layer& l : document.layers()) {
            Layer copy = l;
            copy.image = l.image.copy();
            state.layers.append(copy);
        }
        state.active = document.activeLayer();
        return state;
    }
};

// Empty when `document` holds `expected`: names, properties, pixels (within
// `tolerance` levels) and the active layer.
QString state_difference(const Document& document, const StackState& expected, int tolerance = 0)
{
    if (document.layerCount() != expected.layers.size())
        return QString("%1 layers, expected %2").arg(document.layerCount()).arg(expected.layers.size());
    if (document.activeLayer() != expected.active)
        return QString("layer %1 active, expected %2").arg(document.activeLayer()).arg(expected.active);
    for (int i = 0; i < document.layerCount(); ++i) {
        const Layer& a = document.layers()[i];
        const Layer& e = expected.layers[i];
        // The tolerance is for pixels; opacity and the other properties must match exactly.
        if (a.name != e.name || a.visible != e.visible || a.opacity != e.opacity || a.blendMode != e.blendMode)
            return QString("layer %1 is \"%2\" %3 %4 %5, expected \"%6\" %7 %8 %9")
                .arg(i)
                .arg(a.name)
                .arg(a.visible)
                .arg(a.opacity)
                .arg(int(a.blendMode))
                .arg(e.name)
                .arg(e.visible)
                .arg(e.opacity)
                .arg(int(e.blendMode));
        const QString pixels = difference_beyond(a.image, e.image, tolerance);
        if (!pixels.isEmpty())
            return QString("layer %1: %2").arg(i).arg(pixels);
    }
    return QString();
}

// Bypasses the picture the document keeps and blends its layers from scratch. Equality with
// document.image() shows that the kept picture is up to date, not that the blending is right; that
// is what normal_stack_reference() is for.
QImage fresh_composite(const Document& document)
{
    // A new QImage has undefined pixels, so this relies on composite_layers() setting every pixel
    // of the rectangle.
    QImage out(document.size(), QImage::Format_ARGB32_Premultiplied);
    composite_layers(document.layers(), out.rect(), &out);
    return out;
}

// Three layers with their own names and properties; the middle one active.
QList<Layer> three_layers()
{
    // The top layer is hidden, so its Multiply mode does not touch the shown picture, while its
    // name, opacity and mode still have to survive commands on the other layers.
    return {layer(noise(pictureSize, 1, true), "Bottom"), layer(noise(pictureSize, 2), "Middle", 0.5),
            layer(noise(pictureSize, 3), "Top", 0.75, false, BlendMode::Multiply)};
}

} // namespace

void TestDocumentLayers::compositeShowsVisibleLayersWithOpacity_data()
{
    QTest::addColumn<QList<Layer>>("layers");
    const QImage red = solid(0xffff0000);
    const QImage halfBlue = solid(qPremultiply(0x800000ff));
    const QImage noisy = noise(pictureSize, 7);
    QTest::newRow("top at half opacity") << QList<Layer>{layer(red, "a"), layer(halfBlue, "b", 0.5)};
    QTest::newRow("top hidden") << QList<Layer>{layer(red, "a"), layer(halfBlue, "b", 1.0, false)};
    QTest::newRow("bottom hidden") << QList<Layer>{layer(red, "a", 1.0, false), layer(noisy, "b", 0.6)};
    // A lone layer below full opacity cannot be shown as it is and must go through the blending.
    QTest::newRow("one layer faded") << QList<Layer>{layer(noisy, "a", 0.3)};
    QTest::newRow("one layer hidden") << QList<Layer>{layer(noisy, "a", 1.0, false)};
    QTest::newRow("three of noise") << QList<Layer>{layer(noise(pictureSize, 8), "a", 0.9),
                                                    layer(noisy, "b", 0.4), layer(noise(pictureSize, 9), "c")};
}

void TestDocumentLayers::compositeShowsVisibleLayersWithOpacity()
{
    QFETCH(QList<Layer>, layers);
    Document document(layers);
    document.start();
    const QString difference = difference_beyond(document.image(), normal_stack_reference(layers), 1);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestDocumentLayers::oneLayerShowsItsOwnPixels()
{
    // A single plain layer is shown as it is: no composite of its own.
    Document document(noise(pictureSize, 4));
    document.start();
    QCOMPARE(document.layerCount(), 1);
    QCOMPARE(document.layers().constFirst().name, QString("Background"));
    // Compares addresses, not pixels: equal ones mean that both images share one buffer.
    // constBits() is used because bits() would detach and part them.
    QCOMPARE(document.image().constBits(), document.layerImage().constBits());
    // Faded, it is; back at full opacity it is not again.
    Layer faded = document.layers().constFirst();
    faded.opacity = 0.5;
    QVERIFY(document.setLayerProperties(0, faded));
    QVERIFY(document.image().constBits() != document.layerImage().constBits());
    document.undo();
    QCOMPARE(document.image().constBits(), document.layerImage().constBits());
}

void TestDocumentLayers::commandsUndoAndRedo_data()
{
    QTest::addColumn<QString>("command");
    // The stack after each command, built from three_layers() by hand.
    QTest::addColumn<int>("tolerance");
    QTest::newRow("add") << "add" << 0;
    QTest::newRow("add image") << "add image" << 0;
    QTest::newRow("duplicate") << "duplicate" << 0;
    QTest::newRow("delete") << "delete" << 0;
    QTest::newRow("delete bottom") << "delete bottom" << 0;
    // Merging and flattening compute new pixels, which are checked against the floating-point
    // reference within one level.
    QTest::newRow("merge down") << "merge down" << 1;
    QTest::newRow("flatten") << "flatten" << 1;
    QTest::newRow("move up") << "move up" << 0;
    QTest::newRow("move down") << "move down" << 0;
    QTest::newRow("move two down") << "move two down" << 0;
    QTest::newRow("properties") << "properties" << 0;
}

void TestDocumentLayers::commandsUndoAndRedo()
{
    QFETCH(QString, command);
    QFETCH(int, tolerance);
    Document document(three_layers());
    document.start();
    // Each case needs its own starting layer: the bottom to delete it, the top to have two places
    // below it, the middle for the rest.
    document.setActiveLayer(command == "delete bottom" ? 0 : command == "move two down" ? 2 : 1);
    const StackState before = StackState::of(document);
    // The expected stack starts as a copy of the old one, and the branch for the command edits it
    // by hand through the reference below.
    StackState after = before;
    QList<Layer>& expected = after.layers;
    const QImage transparent = solid(0);
    bool done = false;
    if (command == "add") {
        done = document.addLayer("New");
        expected.insert(2, layer(transparent, "New"));
        after.active = 2;
    } else if (command == "add image") {
        // Placed at the top-left, cropped to the picture, on top.
        const QImage wide = noise(QSize(30, 4), 5);
        done = document.addLayer(wide, "Imported");
        // The 30 by 4 image loses its last 10 columns, and rows 4 to 9 of the layer stay
        // transparent.
        QImage placed = transparent;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < pictureSize.width(); ++x)
                set_raw(placed, x, y, raw(wide, x, y));
        expected.append(layer(placed, "Imported"));
        after.active = 3;
    } else if (command == "duplicate") {
        done = document.duplicateLayer("Middle copy");
        Layer copy = expected[1];
        copy.name = "Middle copy";
        expected.insert(2, copy);
        after.active = 2;
    } else if (command == "delete") {
        done = document.deleteLayer();
        expected.removeAt(1);
        // The layer below the deleted one becomes active; in the next case there is none below,
        // and index 0 stays.
        after.active = 0;
    } else if (command == "delete bottom") {
        done = document.deleteLayer();
        expected.removeAt(0);
        after.active = 0;
    } else if (command == "merge down") {
        done = document.mergeLayerDown();
        // The merged layer keeps the lower one's name and properties, while the upper one's
        // opacity of 0.5 goes into the pixels.
        Layer bottom = expected[0];
        bottom.image = normal_stack_reference({expected[0], expected[1]});
        expected = {bottom, expected[2]};
        after.active = 0;
    } else if (command == "flatten") {
        done = document.flatten();
        // The hidden Multiply layer shows nothing, so Normal's oracle holds.
        expected = {layer(normal_stack_reference(expected), "Bottom")};
        after.active = 0;
    } else if (command == "move up") {
        done = document.moveLayer(1);
        expected.move(1, 2);
        after.active = 2;
    } else if (command == "move down") {
        done = document.moveLayer(-1);
        expected.move(1, 0);
        after.active = 0;
    } else if (command == "move two down") {
        done = document.moveLayer(-2);
        expected.move(2, 0);
        after.active = 0;
    } else if (command == "properties") {
        Layer properties = layer(QImage(), "Renamed", 0.25, false, BlendMode::Screen);
        done = document.setLayerProperties(1, properties);
        // The properties are passed with a null image, and the layer must keep its own pixels, so
        // these are put back in for the comparison.
        properties.image = expected[1].image;
        expected[1] = properties;
    }
    QVERIFY(done);
    QCOMPARE(document.undoCount(), 2);
    QString difference = state_difference(document, after, tolerance);
    QVERIFY2(difference.isEmpty(), qPrintable("after: " + difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    // The second round undoes and redoes what the first has already redone, so a history that
    // spoils its data on the way is noticed.
    for (int round = 0; round < 2; ++round) {
        document.undo();
        // No tolerance after undo: even a merge or flatten must give back the old pixels exactly.
        difference = state_difference(document, before);
        QVERIFY2(difference.isEmpty(), qPrintable("undone: " + difference));
        COMPARE_IMAGES(document.image(), fresh_composite(document));
        document.redo();
        difference = state_difference(document, after, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable("redone: " + difference));
        COMPARE_IMAGES(document.image(), fresh_composite(document));
    }
}

void TestDocumentLayers::commandsThatCannotApplyChangeNothing()
{
    Document document(noise(pictureSize, 6, true));
    document.start();
    QVERIFY(!document.deleteLayer());
    QVERIFY(!document.mergeLayerDown());
    QVERIFY(!document.flatten());
    QVERIFY(!document.moveLayer(1));
    QVERIFY(!document.moveLayer(-1));
    // Setting the properties a layer already has is not a change either.
    QVERIFY(!document.setLayerProperties(0, document.layers().constFirst()));
    QCOMPARE(document.undoCount(), 1);
    QVERIFY(!document.isChanged());
}

void TestDocumentLayers::editWritesOnlyTheActiveLayerInsideTheSelection()
{
    Document document(three_layers());
    document.start();
    document.setActiveLayer(1);
    const QRect selected(3, 2, 8, 5);
    document.setSelection(rect_mask(pictureSize, selected));
    const StackState before = StackState::of(document);
    QSignalSpy changed(&document, &Document::imageChanged);
    // Meets the selection in columns 3 to 5 and rows 2 to 6, 15 pixels, which are the ones to turn
    // green.
    const QRect declared(0, 0, 6, 10);
    DocumentEdit edit = document.edit(declared);
    QVERIFY(edit.paint(declared, [&](QPainter& painter) { painter.fillRect(declared, Qt::green); }));
    edit.end();
    QCOMPARE(changed.count(), 1);
    // The signal reports the declared rectangle, not its part inside the selection.
    QCOMPARE(changed.first().first().toRect(), declared);
    // The expected values are the layer's own pixels: its opacity of 0.5 belongs to the composite
    // and is not applied here.
    StackState expected = before;
    for (int y = 0; y < pictureSize.height(); ++y)
        for (int x = 0; x < pictureSize.width(); ++x)
            if (selected.contains(x, y) && declared.contains(x, y))
                set_raw(expected.layers[1].image, x, y, 0xff00ff00);
    QString difference = state_difference(document, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    // A filter's result goes to the same layer.
    DocumentEdit filter = document.edit(document.selectionBounds());
    // The result covers the whole picture, but the selection lets 8 by 5 pixels through. It is
    // opaque, so composing it over the layer replaces what was there.
    QVERIFY(filter.applyResult(solid(0xff0000ff)));
    for (int y = selected.top(); y <= selected.bottom(); ++y)
        for (int x = selected.left(); x <= selected.right(); ++x)
            set_raw(expected.layers[1].image, x, y, 0xff0000ff);
    difference = state_difference(document, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    document.undo();
    document.undo();
    difference = state_difference(document, before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
}

void TestDocumentLayers::replaceLayersChangesEveryLayerAsOneStep()
{
    Document document(three_layers());
    document.start();
    const StackState before = StackState::of(document);
    const QRect kept(4, 1, 7, 6);
    QList<QImage> cropped;
    StackState after = before;
    for (Layer& l : after.layers) {
        l.image = l.image.copy(kept);
        cropped.append(l.image);
    }
    QSignalSpy resized(&document, &Document::sizeChanged);
    QVERIFY(document.replaceLayers(cropped));
    QCOMPARE(resized.count(), 1);
    QCOMPARE(document.size(), kept.size());
    QCOMPARE(document.undoCount(), 2);
    QString difference = state_difference(document, after);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    document.undo();
    QCOMPARE(document.size(), pictureSize);
    difference = state_difference(document, before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    document.redo();
    difference = state_difference(document, after);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // One image for each layer, no fewer.
    QVERIFY(!document.replaceLayers({cropped.first()}));
}

void TestDocumentLayers::dabOnOneOfTenLayersKeepsItsTiles()
{
    // The history keeps the tiles a dab reached on the one layer it wrote,
    // and undo puts them back there.
    QList<Layer> layers;
    for (int i = 0; i < 10; ++i)
        layers.append(layer(noise(QSize(300, 200), 20 + i), QString::number(i), 0.9));
    Document document(layers);
    document.start();
    document.setActiveLayer(6);
    const StackState before = StackState::of(document);
    const QRect dab(70, 70, 10, 10); // inside one tile
    DocumentEdit edit = document.edit(dab);
    QVERIFY(edit.paint(dab, [&](QPainter& painter) { painter.fillRect(dab, Qt::red); }));
    edit.end();
    const qint64 tileBytes = qint64(History::tileEdge) * History::tileEdge * 4;
    // Exactly one tile: keeping the whole written layer would take 300 * 200 * 4 = 240,000 bytes,
    // and neither the other nine layers nor the step from start() may count.
    QCOMPARE(document.historyBytes(), tileBytes);
    COMPARE_IMAGES(document.image(), fresh_composite(document));
    // Another layer is made active before the undo, which must still write to layer 6 and leave
    // layer 2 active.
    document.setActiveLayer(2);
    document.undo();
    const QString difference = state_difference(document, StackState{before.layers, 2});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    COMPARE_IMAGES(document.image(), fresh_composite(document));
}

void TestDocumentLayers::cachedCompositeFollowsEveryChange()
{
    // A random session of edits on any layer, property changes, commands,
    // undo and redo: after each, what the document shows is the composite of
    // its layers made afresh.
    Document document(three_layers());
    document.start();
    QRandomGenerator random(99);
    const QSize size(pictureSize);
    for (int step = 0; step < 300; ++step) {
        const int what = random.bounded(9);
        const int index = random.bounded(document.layerCount());
        if (what < 3) {
            document.setActiveLayer(index);
            // The corner lies inside the picture but the rectangle may reach past it: column 19
            // with width 8 ends at column 26.
            const QRect rect(random.bounded(size.width()), random.bounded(size.height()), 1 + random.bounded(8),
                             1 + random.bounded(8));
            const QColor colour = QColor::fromRgba(random.generate());
            DocumentEdit edit = document.edit(rect);
            QVERIFY(edit.paint(rect, [&](QPainter& painter) { painter.fillRect(rect, colour); }));
        } else if (what == 3) {
            Layer properties = document.layers()[index];
            properties.visible = random.bounded(4) != 0;
            // One of 0, 0.25, 0.5, 0.75 and 1, so fully faded and unfaded layers both turn up.
            properties.opacity = random.bounded(5) / 4.0;
            // Relies on the blend modes being numbered from 0 without gaps.
            properties.blendMode = BlendMode(random.bounded(blendModeCount));
            // Either way of setting properties must refresh the composite. The result is not
            // checked, since the drawn values may equal the old ones and make no change.
            if (random.bounded(2))
                document.setLayerProperties(index, properties);
            else
                document.showLayerProperties(index, properties);
        } else if (what == 4) {
            document.undo();
        } else if (what == 5) {
            document.redo();
        } else if (what == 6) {
            if (document.layerCount() < 5)
                QVERIFY(document.addLayer(noise(size, quint32(step)), "Imported"));
            else
                QVERIFY(document.deleteLayer());
        } else if (what == 7) {
            document.moveLayer(random.bounded(2) ? 1 : -1);
        } else {
            document.mergeLayerDown();
        }
        const QString shown = testutil::imageDifference(document.image(), fresh_composite(document));
        QVERIFY2(shown.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(shown)));
    }
}



void TestDocumentLayers::randomSessionsUndoAndRedoEveryState_data()
{
    QTest::addColumn<quint32>("seed");
    // The row name carries the seed, so a failing session can be run again by itself.
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
}

// Sessions of strokes (one or more rectangles each, over several tiles),
// layer commands, changes of the active layer and of the selection, undo and
// redo, checked after every action against a model that keeps every state
// of the stack whole: undo and redo walk exactly through the states the
// commands made, the history drops the oldest beyond its limit of steps, and
// the shown picture is the stack's composite.
void TestDocumentLayers::randomSessionsUndoAndRedoEveryState()
{
    QFETCH(quint32, seed);
    // The choices come from this one generator, so a seed stands for one session, and adding or
    // reordering draws changes the sessions.
    QRandomGenerator random(seed);
    const QSize size(150, 100);
    Document document(noise(size, seed, true));
    document.start();

    // The states on the other side of each step, and whether the step
    // changed pixels only, which leaves the active layer to the user; the
    // history opens with such a step, the picture as it was opened.
    struct Side
    {
        StackState state;
        bool pixels;
    };
    StackState now = StackState::of(document);
    // The two lists mirror the undo and redo stacks, with the nearest step at the back.
    std::vector<Side> past = {{StackState::of(document), true}};
    std::vector<Side> future;
    QCOMPARE(document.undoCount(), 1);
    // Called after a command took effect, with the stack as it was before it. The list grows by
    // one at a time, so dropping one entry is enough to keep the limit, and a new step makes the
    // redo states unreachable.
    const auto stepTaken = [&](StackState&& before, bool pixels) {
        past.push_back({std::move(before), pixels});
        if (int(past.size()) > History::maxSnapshots)
            past.erase(past.begin());
        future.clear();
    };
    // Undo (from the past to the future) or redo (the other way) in the model.
    const auto cross = [&now](std::vector<Side>& from, std::vector<Side>& to) {
        if (from.empty())
            return;
        Side side = std::move(from.back());
        from.pop_back();
        // A pixel step keeps the layer active now, a layer command brings back its own. After a
        // stroke on layer 0 and a switch to layer 2, undo restores layer 0's pixels and leaves 2
        // active. The index stays valid, as a pixel step does not change the number of layers.
        const int active = side.pixels ? now.active : side.state.active;
        // The state being left goes to the other list with the same flag, so crossing the step
        // again treats the active layer the same way.
        to.push_back({std::move(now), side.pixels});
        now = std::move(side.state);
        now.active = active;
    };
    const auto randomRect = [&]() {
        // The rectangle stays inside the picture: x is at most 148, and then the width is 1 or 2.
        const int x = random.bounded(size.width() - 1);
        const int y = random.bounded(size.height() - 1);
        return QRect(x, y, 1 + random.bounded(size.width() - x), 1 + random.bounded(size.height() - y));
    };
    // Numbers the names, so that no two layers added or copied share one and a wrong order shows.
    int named = 0;

    QStringList done;
    for (int action = 0; action < 70; ++action) {
        // Read before the action, because the model below still needs the old index and count
        // while it changes its own list.
        const int count = now.layers.size();
        const int active = now.active;
        const int kind = random.bounded(12);
        // The state before the action gets its own pixels, since strokes paint straight into the
        // images of the current one.
        StackState before = now;
        for (Layer& l : before.layers)
            l.image = l.image.copy();
        if (kind <= 2) {
            done << "stroke";
            const QRect first = randomRect();
            DocumentEdit edit = document.edit(first);
            QVERIFY(edit.isOpen());
            const int rects = 1 + random.bounded(3);
            for (int i = 0; i < rects; ++i) {
                const QRect rect = i == 0 ? first : randomRect();
                // The second rectangle has alpha 128 or more and may blend, the first and third
                // are opaque.
                const QColor colour = QColor::fromRgba(random.generate() | (i % 2 ? 0x80000000 : 0xff000000));
                // One function draws into both the document and the model, so both blend in the
                // same way.
                const auto draw = [rect, colour](QPainter& painter) { painter.fillRect(rect, colour); };
                QVERIFY(edit.paint(rect, draw));
                QPainter painter(&now.layers[active].image);
                draw(painter);
            }
            edit.end();
            stepTaken(std::move(before), true);
        } else if (kind == 3 && count < 6) {
            done << "add";
            const QString name = QString("Layer %1").arg(++named);
            QVERIFY(document.addLayer(name));
            QImage transparent(size, QImage::Format_ARGB32_Premultiplied);
            transparent.fill(0);
            now.layers.insert(active + 1, layer(transparent, name));
            now.active = active + 1;
            stepTaken(std::move(before), false);
        } else if (kind == 4 && count < 6) {
            done << "duplicate";
            const QString name = QString("Copy %1").arg(++named);
            QVERIFY(document.duplicateLayer(name));
            Layer copy = now.layers[active];
            copy.image = copy.image.copy();
            copy.name = name;
            now.layers.insert(active + 1, copy);
            now.active = active + 1;
            stepTaken(std::move(before), false);
        } else if (kind == 5) {
            done << "delete";
            // The only layer cannot be deleted, and a refused command must leave the history
            // alone.
            QCOMPARE(document.deleteLayer(), count > 1);
            if (count > 1) {
                now.layers.removeAt(active);
                // The layer below takes over, or the new bottom one when the bottom was deleted.
                now.active = std::max(active - 1, 0);
                stepTaken(std::move(before), false);
            }
        } else if (kind == 6) {
            done << "merge down";
            QCOMPARE(document.mergeLayerDown(), active > 0);
            if (active > 0) {
                // Checked against source-over in floating point; the model
                // keeps the document's rounding from here on.
                const QImage expected = normal_stack_reference({now.layers[active - 1], now.layers[active]});
                const QImage& merged = document.layers()[active - 1].image;
                const QString off = difference_beyond(merged, expected, 1);
                QVERIFY2(off.isEmpty(), qPrintable("merged: " + off));
                now.layers[active - 1].image = merged.copy();
                now.layers.removeAt(active);
                now.active = active - 1;
                stepTaken(std::move(before), false);
            }
        } else if (kind == 7) {
            const int by = random.bounded(2) ? 1 : -1;
            done << QString("move %1").arg(by);
            // With three layers and layer 2 active, a move by 1 is refused and one by -1 goes
            // through.
            const bool possible = active + by >= 0 && active + by < count;
            QCOMPARE(document.moveLayer(by), possible);
            if (possible) {
                now.layers.move(active, active + by);
                now.active = active + by;
                stepTaken(std::move(before), false);
            }
        } else if (kind == 8) {
            const int index = random.bounded(count);
            done << QString("activate %1").arg(index);
            // Choosing a layer is not a step: nothing is recorded, and the redo states stay.
            document.setActiveLayer(index);
            now.active = index;
        } else if (kind == 9) {
            done << "select";
            // Selecting everything and selecting nothing both let strokes reach the whole picture,
            // so the model needs no mask.
            if (random.bounded(2))
                document.selectAll();
            else
                document.clearSelection();
        } else if (kind == 10) {
            done << "undo";
            document.undo();
            cross(past, future);
        } else {
            // Besides its own number, this branch takes the add and duplicate numbers when there
            // are already six layers. With nothing to redo, neither the document nor the model may
            // change.
            done << "redo";
            document.redo();
            cross(future, past);
        }
        const QString where = done.mid(std::max<qsizetype>(0, done.size() - 6)).join(", ");
        // Checking the counts as well catches a step too many that changes nothing in the stack.
        QCOMPARE(document.undoCount(), int(past.size()));
        QCOMPARE(document.redoCount(), int(future.size()));
        const QString difference = state_difference(document, now);
        QVERIFY2(difference.isEmpty(), qPrintable(QString("after ... %1: %2").arg(where, difference)));
        const QString shown = difference_beyond(document.image(), fresh_composite(document), 0);
        QVERIFY2(shown.isEmpty(), qPrintable(QString("shown after ... %1: %2").arg(where, shown)));
    }
}

QTEST_MAIN(TestDocumentLayers)
#include "tst_document_layers.moc"
