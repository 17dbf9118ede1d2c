/*
 * Drives a Document through DocumentEdit and checks which pixels, undo steps and signals come out.
 * The pictures are noise from fixed seeds, so a stray write shows up as a difference. A test opens
 * an edit with the rectangle it declares, draws through paint() or hands over a finished image
 * with applyResult(), lets the edit end by end() or by leaving its scope, and compares the picture
 * before and after undo(). start() comes before the edits and already counts as one undo step, so
 * a single edit brings undoCount() to 2.
 */
#include "addresslimit.h"
#include "document.h"
#include "memorypool.h"
#include "rectmask.h"
#include "testutil.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

// The document's one door for pixel writes: an edit writes only what it
// declared, inside the selection, as one undo step, or nothing at all.
class TestDocumentEdit : public QObject
{
    Q_OBJECT

private slots:
    void paintWritesOnlyTheDeclaredPixels_data();
    void paintWritesOnlyTheDeclaredPixels();
    void severalWritesAreOneStep();
    void refusedEditChangesNothing();
    void newerEditClosesTheOlder();
    void editOutlivingItsDocumentDoesNothing();
    void resultComposesOverThePictureInsideTheSelection();
    void signalsSayWhatChanged();
    void maskNotFittingThePictureSelectsNothing_data();
    void maskNotFittingThePictureSelectsNothing();
};

namespace {

// The same seed gives the same picture in every run. Alpha is random too, and qPremultiply() keeps
// the colour channels within it, as the premultiplied format requires.
QImage noise(const QSize& size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qPremultiply(random.generate());
    }
    return image;
}

} // namespace

void TestDocumentEdit::paintWritesOnlyTheDeclaredPixels_data()
{
    QTest::addColumn<QRect>("declared");
    QTest::addColumn<QRect>("selected");
    QTest::newRow("no selection") << QRect(10, 7, 30, 20) << QRect();
    // Declared columns 10 to 39 and rows 7 to 26 meet selected columns 25 to 124 and rows 0 to 14,
    // which leaves columns 25 to 39 and rows 7 to 14 to write, 15 by 8 pixels.
    QTest::newRow("selection across the rectangle") << QRect(10, 7, 30, 20) << QRect(25, 0, 100, 15);
    QTest::newRow("rectangle past the picture") << QRect(-5, 60, 40, 40) << QRect();
    // Nothing may be written here, yet the edit opens, paint() succeeds and a step is counted.
    QTest::newRow("selection apart from the rectangle") << QRect(0, 0, 20, 20) << QRect(50, 50, 10, 10);
}

// The painter is asked to fill the whole picture; only the declared pixels
// inside the selection take the colour, and undo gives back every pixel.
void TestDocumentEdit::paintWritesOnlyTheDeclaredPixels()
{
    QFETCH(QRect, declared);
    QFETCH(QRect, selected);
    const QImage original = noise(QSize(97, 75), 7);
    Document document(original);
    document.start();
    if (!selected.isNull())
        document.setSelection(rect_mask(original.size(), selected));

    const QRgb colour = 0xff336699;
    {
        DocumentEdit edit = document.edit(declared);
        QVERIFY(edit.isOpen());
        QVERIFY(edit.paint(declared, [&](QPainter& painter) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(-1000, -1000, 3000, 3000), QColor::fromRgba(colour));
        }));
    }
    // The expected picture is built pixel by pixel from the two rectangles, independently of masks
    // and painters. The colour is opaque, so its premultiplied and plain values are equal.
    QImage expected = original;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (declared.contains(x, y) && (selected.isNull() || selected.contains(x, y)))
                expected.setPixel(x, y, colour);
    COMPARE_IMAGES(document.image(), expected);
    QCOMPARE(document.undoCount(), 2);
    document.undo();
    COMPARE_IMAGES(document.image(), original);
}

// A stroke's writes reach further and further; the step saves each part the
// first time it is reached, and one undo takes all of them back.
void TestDocumentEdit::severalWritesAreOneStep()
{
    const QImage original = noise(QSize(300, 200), 11);
    Document document(original);
    document.start();
    // The third dab reaches past the 300 by 200 picture. The last overlaps the first in columns
    // and rows 5 to 9, where a second save of the tile would keep red pixels and undo could not
    // restore the noise.
    const QList<QRect> dabs = {QRect(0, 0, 10, 10), QRect(150, 90, 30, 30), QRect(280, 180, 40, 40),
                               QRect(5, 5, 10, 10)};
    {
        DocumentEdit edit = document.edit(dabs.first());
        for (const QRect& dab : dabs)
            QVERIFY(edit.paint(dab, [&](QPainter& painter) { painter.fillRect(dab, Qt::red); }));
    }
    QCOMPARE(document.undoCount(), 2);
    QCOMPARE(document.image().pixel(160, 100), QColor(Qt::red).rgba());
    QCOMPARE(document.image().pixel(299, 199), QColor(Qt::red).rgba());
    // The next edit is a step of its own.
    {
        DocumentEdit next = document.edit(QRect(100, 0, 5, 5));
        QVERIFY(next.paint(QRect(100, 0, 5, 5), [](QPainter& painter) { painter.fillRect(0, 0, 300, 200, Qt::blue); }));
    }
    QCOMPARE(document.undoCount(), 3);
    // The first undo takes back the blue square, the second the whole stroke, which also clears
    // the changed flag.
    document.undo();
    document.undo();
    COMPARE_IMAGES(document.image(), original);
    QVERIFY(!document.isChanged());
}

// Without memory for the tiles it must save, the edit is refused at once:
// no step, no pixel written, the painter never called.
void TestDocumentEdit::refusedEditChangesNothing()
{
    if (!addresslimit::available())
        QSKIP("the address space cannot be capped here (no /proc, or a sanitizer build)");
    // At 4 bytes a pixel this picture takes 48,000,000 bytes, against the 1,048,576 bytes of
    // headroom given below.
    const QImage original = noise(QSize(4000, 3000), 3);
    Document document(original);
    document.start();
    MemoryPool::instance().release();
    // Both start as true, so the checks fail if the lambda does not run or leaves them unset.
    bool opened = true;
    bool painted = true;
    // The outcome leaves through the two flags, because a QVERIFY inside the lambda would return
    // from the lambda and let the test go on.
    QVERIFY(addresslimit::run_with_headroom(qint64(1) << 20, [&] {
        DocumentEdit edit = document.edit(document.image().rect());
        opened = edit.isOpen();
        painted = edit.paint(document.image().rect(), [](QPainter& painter) {
            painter.fillRect(0, 0, 4000, 3000, Qt::black);
        });
    }));
    QVERIFY(!opened);
    QVERIFY(!painted);
    QCOMPARE(document.undoCount(), 1);
    QVERIFY(!document.isChanged());
    COMPARE_IMAGES(document.image(), original);
}

// Each edit is one step, also when one edit takes the place of another; the
// older one writes nothing once a newer one is open.
void TestDocumentEdit::newerEditClosesTheOlder()
{
    const QImage original = noise(QSize(200, 100), 13);
    Document document(original);
    document.start();
    const QRect first(0, 0, 10, 10);
    const QRect second(150, 50, 20, 20);
    DocumentEdit older = document.edit(first);
    DocumentEdit edit = document.edit(second);
    QVERIFY(!older.isOpen());
    QVERIFY(!older.paint(first, [](QPainter& painter) { painter.fillRect(0, 0, 200, 100, Qt::red); }));
    // The move hands the open edit to the older variable, which can paint again from here on.
    older = std::move(edit);
    QVERIFY(older.isOpen());
    QVERIFY(older.paint(second, [&](QPainter& painter) { painter.fillRect(second, Qt::blue); }));
    older.end();
    // start(), the first edit and the second make three steps. The first wrote nothing but still
    // counts, so one undo of the second is enough to give back the original.
    QCOMPARE(document.undoCount(), 3);
    QCOMPARE(document.image().pixel(0, 0), original.pixel(0, 0));
    QCOMPARE(document.image().pixel(160, 60), QColor(Qt::blue).rgba());
    document.undo();
    COMPARE_IMAGES(document.image(), original);
}

void TestDocumentEdit::editOutlivingItsDocumentDoesNothing()
{
    DocumentEdit edit;
    {
        Document document;
        document.start();
        edit = document.edit(QRect(0, 0, 10, 10));
        QVERIFY(edit.isOpen());
    }
    QVERIFY(!edit.isOpen());
    bool called = false;
    QVERIFY(!edit.paint(QRect(0, 0, 10, 10), [&](QPainter&) { called = true; }));
    QVERIFY(!called);
}

// A translucent result is drawn over the picture (source-over), and only
// inside the selection.
void TestDocumentEdit::resultComposesOverThePictureInsideTheSelection()
{
    const QImage original = noise(QSize(40, 30), 5);
    Document document(original);
    document.start();
    const QRect selected(5, 5, 20, 10);
    document.setSelection(rect_mask(original.size(), selected));
    QImage result(original.size(), QImage::Format_ARGB32_Premultiplied);
    // fill() stores the number as it is, so it must be premultiplied already: 200, 100, 0 at alpha
    // 128 becomes 100, 50, 0.
    result.fill(qPremultiply(qRgba(200, 100, 0, 128)));

    DocumentEdit edit = document.edit(document.selectionBounds());
    QVERIFY(edit.applyResult(std::move(result)));
    QVERIFY(!edit.isOpen());
    const QRgb over = qPremultiply(qRgba(200, 100, 0, 128));
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const QRgb under = reinterpret_cast<const QRgb*>(original.constScanLine(y))[x];
            QRgb expected = under;
            if (selected.contains(x, y)) {
                // Premultiplied source-over: out = src + dst * (1 - src alpha).
                const auto channel = [&](int s, int d) { return s + d * (255 - qAlpha(over)) / 255.0; };
                // With source alpha 128 the picture keeps 127/255 of its value: a stored red of 60
                // under 100 gives 100 + 60 * 127 / 255 = 129.9, rounded to 130.
                expected = qRgba(qRound(channel(qRed(over), qRed(under))), qRound(channel(qGreen(over), qGreen(under))),
                                 qRound(channel(qBlue(over), qBlue(under))),
                                 qRound(channel(qAlpha(over), qAlpha(under))));
            }
            const QRgb actual = reinterpret_cast<const QRgb*>(document.image().constScanLine(y))[x];
            for (int shift = 0; shift < 32; shift += 8)
                QVERIFY2(qAbs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) <= 1,
                         qPrintable(QString("pixel %1,%2: %3, expected %4").arg(x).arg(y)
                                        .arg(testutil::hex32(actual), testutil::hex32(expected))));
        }
    document.undo();
    COMPARE_IMAGES(document.image(), original);
}

void TestDocumentEdit::signalsSayWhatChanged()
{
    Document document(noise(QSize(50, 40), 9));
    document.start();
    QSignalSpy pixels(&document, &Document::imageChanged);
    QSignalSpy resized(&document, &Document::sizeChanged);
    QSignalSpy selection(&document, &Document::selectionChanged);
    QSignalSpy changed(&document, &Document::changedFlagChanged);

    {
        DocumentEdit edit = document.edit(QRect(40, 30, 20, 20));
        edit.paint(QRect(40, 30, 20, 20), [](QPainter& painter) { painter.fillRect(0, 0, 99, 99, Qt::green); });
    }
    QCOMPARE(pixels.count(), 1);
    // The declared rectangle is cut to the 50 by 40 picture before it is reported. takeFirst()
    // also empties the spy, so the later counts start from zero.
    QCOMPARE(pixels.takeFirst().at(0).toRect(), QRect(40, 30, 10, 10));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toBool(), true);
    QCOMPARE(selection.count(), 0);

    document.selectAll();
    QCOMPARE(selection.count(), 1);
    QCOMPARE(pixels.count(), 0);

    QVERIFY(document.replaceImage(noise(QSize(20, 10), 1)));
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.takeFirst().at(0).toSize(), QSize(20, 10));
    QVERIFY(document.isMaskEmpty());

    document.undo();
    QCOMPARE(resized.count(), 1);
    QCOMPARE(resized.takeFirst().at(0).toSize(), QSize(50, 40));
    document.undo();
    // One imageChanged since the first edit: replacing the picture and undoing that went out as
    // sizeChanged.
    QCOMPARE(pixels.count(), 1);
    // The flag is reported when it flips: true at the first edit and false here, with no repeat
    // for the replacement in between.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toBool(), false);
}

// The test functions below this line still run: the main function made here calls the slots
// declared in the class, wherever their bodies stand.
QTEST_MAIN(TestDocumentEdit)
#include "tst_document_edit.moc"

void TestDocumentEdit::maskNotFittingThePictureSelectsNothing_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("maskSize");
    // Both sizes hold 1200 pixels, so counting pixels would not tell them apart; width and height
    // must match.
    QTest::newRow("selection of another size") << false << QSize(40, 30) << QSize(30, 40);
    QTest::newRow("selection, null mask") << false << QSize(40, 30) << QSize();
    QTest::newRow("new picture, the old size's mask") << true << QSize(20, 10) << QSize(40, 30);
    QTest::newRow("new picture, a larger mask") << true << QSize(20, 10) << QSize(21, 10);
}

// A mask that does not fit the picture, given to setSelection() or with a new
// picture, leaves nothing selected: the mask is the picture's size, and an
// edit through the selection reaches every pixel.
void TestDocumentEdit::maskNotFittingThePictureSelectsNothing()
{
    QFETCH(bool, replacing);
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, maskSize);
    Document document(noise(QSize(40, 30), 3));
    document.start();
    // A real selection comes first, so that an empty mask at the end shows it was dropped.
    document.setSelection(rect_mask(QSize(40, 30), QRect(2, 2, 5, 5)));
    QVERIFY(!document.isMaskEmpty());
    // Everything is selected in the mask, so taking any part of it over would leave a selection to
    // be seen. An invalid size, such as QSize(), stands for a null mask.
    const QBitmap mask = maskSize.isValid() ? rect_mask(maskSize, QRect(QPoint(0, 0), maskSize)) : QBitmap();
    if (replacing)
        QVERIFY(document.replaceImage(noise(pictureSize, 4), mask));
    else
        document.setSelection(mask);

    QCOMPARE(document.size(), pictureSize);
    QCOMPARE(document.mask().size(), pictureSize);
    QVERIFY(document.isMaskEmpty());
    QCOMPARE(document.editArea(), QRect(QPoint(0, 0), pictureSize));
}
