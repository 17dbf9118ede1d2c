/*
 * Drives a canvas through edits, undo, redo and selection changes, and reads pixels back to see
 * which state is showing. An edit is a snapshot followed by a change in place, and that order
 * matters, since undo can bring back only what was recorded beforehand. init() records a first
 * snapshot, so the undo count runs one ahead of the edits until it reaches its limit of twenty.
 * The mask tests may write the bits directly, and then have to call a refresh before they ask
 * about emptiness or region.
 */
#include "addresslimit.h"
#include "canvasfixture.h"
#include "selectrect.h"
#include "testutil.h"

#include <QBitmap>
#include <QPainter>
#include <QtTest>

namespace {

// Gives a different opaque colour for each n used here: 0 gives 0xff102030 and 1 gives 0xff112335.
// From n = 42 the blue byte carries into green (0x30 + 42 * 5 = 258), but the whole sum keeps
// growing below the alpha byte, so the colours stay distinct.
quint32 colour_of_edit(int n)
{
    return 0xff000000u | quint32(n * 0x010305 + 0x102030);
}

// Reads the first pixel as one 32-bit word, so the image must have a 32-bit format. One pixel is
// enough where an edit fills the whole image.
quint32 top_left(const Canvas& canvas)
{
    return reinterpret_cast<const quint32*>(canvas.image().constScanLine(0))[0];
}

// One edit as every tool makes it: a snapshot, then the change.
void edit(Canvas& canvas, int n)
{
    // Taken while the image still has its old pixels; after the fill there would be nothing left
    // to go back to.
    canvas.undoSnapshot();
    canvas.image().fill(colour_of_edit(n));
}

QImage mask_image(const Canvas& canvas)
{
    return MaskBits(canvas.mask()).image();
}

} // namespace

class TestCanvasHistory : public QObject
{
    Q_OBJECT

private slots:
    void initStartsTheHistory();
    void changedFollowsTheSavedPoint_data();
    void changedFollowsTheSavedPoint();
    void twentyFiveEditsKeepTwenty();
    void oneEditTwoUndosTwoRedos();
    void snapshotAfterUndoDropsRedo();
    void snapshotsAreIndependentValues();
    void sharedSnapshotIsNotReused();
    void applyImageWithMask_data();
    void applyImageWithMask();
    void applyBlendsTranslucentResult();
    void invertEmptySelectsAll();
    void invertWithoutMemoryKeepsSelection();
    void maskEmptiness();
    void undoLeavesTheMaskAlone();
};

void TestCanvasHistory::initStartsTheHistory()
{
    Canvas canvas;
    QVERIFY(canvas.isMaskEmpty());
    QVERIFY(canvas.mask().isNull());
    canvas.undo();
    QCOMPARE(top_left(canvas), 0xffffffffu);

    QVERIFY(canvas.init());
    QCOMPARE(canvas.mask().size(), QSize(800, 600));
    QVERIFY(canvas.isMaskEmpty());
    QCOMPARE(canvas.undoCount(), 1);
    QCOMPARE(canvas.redoCount(), 0);
    QVERIFY(!canvas.isChanged());
    edit(canvas, 1);
    QVERIFY(canvas.isChanged());
    canvas.setChanged(false);
    QVERIFY(!canvas.isChanged());
}

void TestCanvasHistory::changedFollowsTheSavedPoint_data()
{
    // Steps: e edit, s saved (setChanged(false)), c marked changed
    // (setChanged(true)), u undo, r redo; `flags` is the changed flag after
    // each step, 1 for changed.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("flags");
    QTest::newRow("edit, save, undo") << "esu"
                                      << "101";
    QTest::newRow("undo, redo back to the saved picture") << "esur"
                                                          << "1010";
    QTest::newRow("undo, redo to the picture as opened") << "eeuurr"
                                                         << "111011";
    // The snapshot from init() equals the picture, so undoing it changes nothing. The second undo
    // finds an empty list, and the redo puts the same picture back.
    QTest::newRow("undo past the first snapshot") << "uur"
                                                  << "000";
    // The edit after two undos throws away the redo step that held the saved picture. The next
    // undo reaches the picture as opened, which is not the saved one, so the flag stays 1.
    QTest::newRow("edit after undo drops the saved redo step") << "eesuueur"
                                                               << "11011111";
    QTest::newRow("saved after undo, redo leaves it") << "eeusru"
                                                      << "111010";
    // Marking the canvas changed leaves no saved picture to return to, so undo and redo keep the
    // flag at 1 until the next save.
    QTest::newRow("marked changed") << "curs"
                                    << "1110";
    // The first edit's snapshot holds the saved picture. Twenty edits push out the older one from
    // init() but keep this one, and the twentieth undo reaches it.
    QTest::newRow("twenty edits keep the saved picture") << "s" + QString(20, 'e') + QString(20, 'u')
                                                         << "0" + QString(39, '1') + "0";
    // One more edit pushes the saved picture out too. The last undo then has nothing to take, and
    // the flag is 1 for all 42 steps after the save.
    QTest::newRow("twenty-one edits drop it") << "s" + QString(21, 'e') + QString(21, 'u')
                                              << "0" + QString(42, '1');
}

void TestCanvasHistory::changedFollowsTheSavedPoint()
{
    QFETCH(QString, steps);
    QFETCH(QString, flags);
    QCOMPARE(steps.size(), flags.size());
    Canvas canvas(filled_image(QSize(16, 8), colour_of_edit(0)));
    QVERIFY(canvas.init());
    // Connected after init(), so signals emitted by init() are not counted.
    QSignalSpy signalled(&canvas, &Canvas::changedFlagChanged);
    bool shown = false;
    for (int i = 0; i < steps.size(); ++i) {
        switch (steps[i].toLatin1()) {
        case 'e': edit(canvas, i + 1); break;
        case 's': canvas.setChanged(false); break;
        case 'c': canvas.setChanged(true); break;
        case 'u': canvas.undo(); break;
        case 'r': canvas.redo(); break;
        default: QFAIL("unknown step");
        }
        const bool expected = flags[i] == '1';
        QVERIFY2(canvas.isChanged() == expected, qPrintable(QString("after step %1 (%2)").arg(i).arg(steps[i])));
        // The signal reports every change of the flag, and only those.
        if (expected != shown) {
            // takeLast() removes the signal it checks, so a second one from the same step is still
            // in the spy for the check below.
            QVERIFY2(!signalled.isEmpty() && signalled.takeLast().at(0).toBool() == expected,
                     qPrintable(QString("no signal at step %1").arg(i)));
            shown = expected;
        }
        QVERIFY2(signalled.isEmpty(), qPrintable(QString("extra signal at step %1").arg(i)));
    }
}

void TestCanvasHistory::twentyFiveEditsKeepTwenty()
{
    Canvas canvas(filled_image(QSize(64, 48), colour_of_edit(0)));
    canvas.init();
    for (int n = 1; n <= 25; ++n)
        edit(canvas, n);
    // init() and 25 edits make 26 snapshots; the oldest six are gone, which leaves those taken
    // before edits 6 to 25.
    QCOMPARE(canvas.undoCount(), 20);
    // Undo k restores the image as it was before edit 26 - k.
    for (int k = 1; k <= 20; ++k) {
        canvas.undo();
        QCOMPARE(top_left(canvas), colour_of_edit(25 - k));
    }
    QCOMPARE(top_left(canvas), colour_of_edit(5)); // before the 6th edit
    QCOMPARE(canvas.undoCount(), 0);
    QCOMPARE(canvas.redoCount(), 20);
    canvas.undo();
    QCOMPARE(top_left(canvas), colour_of_edit(5));
    QCOMPARE(canvas.redoCount(), 20);
    for (int k = 1; k <= 20; ++k) {
        canvas.redo();
        QCOMPARE(top_left(canvas), colour_of_edit(5 + k));
    }
    QCOMPARE(canvas.undoCount(), 20);
    QCOMPARE(canvas.redoCount(), 0);
}

void TestCanvasHistory::oneEditTwoUndosTwoRedos()
{
    Canvas canvas;
    canvas.init();
    edit(canvas, 1);
    canvas.undo();
    QCOMPARE(top_left(canvas), 0xffffffffu);
    canvas.undo(); // the extra step: accepted, nothing visible
    QCOMPARE(top_left(canvas), 0xffffffffu);
    QCOMPARE(canvas.undoCount(), 0);
    QCOMPARE(canvas.redoCount(), 2);
    // Both entries, from init() and from the edit, were recorded while the picture was white. The
    // first redo therefore shows white again, and the second brings the edit back.
    canvas.redo();
    QCOMPARE(top_left(canvas), 0xffffffffu);
    canvas.redo();
    QCOMPARE(top_left(canvas), colour_of_edit(1));
    canvas.redo();
    QCOMPARE(top_left(canvas), colour_of_edit(1));
    QCOMPARE(canvas.undoCount() + canvas.redoCount(), 2);
}

void TestCanvasHistory::snapshotAfterUndoDropsRedo()
{
    Canvas canvas;
    canvas.init();
    edit(canvas, 1);
    edit(canvas, 2);
    canvas.undo();
    canvas.undo();
    QCOMPARE(canvas.redoCount(), 2);
    // The undo list still holds the snapshot from init(). This edit adds its own and discards both
    // redo entries, so edits 1 and 2 can no longer be reached.
    edit(canvas, 3);
    QCOMPARE(canvas.redoCount(), 0);
    canvas.redo();
    QCOMPARE(top_left(canvas), colour_of_edit(3));
    canvas.undo();
    QCOMPARE(top_left(canvas), 0xffffffffu);
}

// Edits in place after a snapshot, over many rounds of buffers coming back
// from the front of the list and from dropped redo entries.
void TestCanvasHistory::snapshotsAreIndependentValues()
{
    Canvas canvas(filled_image(QSize(37, 23), colour_of_edit(0)));
    canvas.init();
    for (int n = 1; n <= 60; ++n) {
        canvas.undoSnapshot();
        for (int y = 0; y < canvas.image().height(); ++y) {
            // If a snapshot and the image ended up on one buffer without Qt knowing, this loop
            // would change both, and the undo checks would find the wrong colour.
            auto* line = reinterpret_cast<quint32*>(canvas.image().scanLine(y));
            std::fill(line, line + canvas.image().width(), colour_of_edit(n));
        }
        if (n % 7 == 0) {
            canvas.undo();
            canvas.undo();
            QCOMPARE(top_left(canvas), colour_of_edit(n - 2));
            canvas.redo();
            canvas.redo();
        }
    }
    const QImage last = canvas.image().copy();
    for (int k = 1; k <= 20; ++k) {
        canvas.undo();
        COMPARE_IMAGES(canvas.image(), filled_image(QSize(37, 23), colour_of_edit(60 - k)));
    }
    for (int k = 1; k <= 20; ++k)
        canvas.redo();
    COMPARE_IMAGES(canvas.image(), last);
}

// A snapshot somebody else still holds a copy of keeps its pixels when it
// leaves the history.
void TestCanvasHistory::sharedSnapshotIsNotReused()
{
    Canvas canvas(filled_image(QSize(16, 16), colour_of_edit(0)));
    canvas.init();
    for (int n = 1; n <= 20; ++n)
        edit(canvas, n);
    canvas.undo();
    const QImage held = canvas.image(); // shares the snapshot's pixels
    canvas.redo();                      // ... which go back to the undo list
    // Twenty-five more snapshots push the shared one, colour 19, past the limit of twenty. If its
    // buffer were then reused, the held image would show a later colour.
    for (int n = 21; n <= 45; ++n)
        edit(canvas, n);
    COMPARE_IMAGES(held, filled_image(QSize(16, 16), colour_of_edit(19)));
}

void TestCanvasHistory::applyImageWithMask_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QRect>("changed");
    QTest::newRow("empty mask: everything") << "none" << QRect(0, 0, 40, 30);
    QTest::newRow("full mask: everything") << "all" << QRect(0, 0, 40, 30);
    QTest::newRow("inverted empty mask: everything") << "inverted" << QRect(0, 0, 40, 30);
    QTest::newRow("rectangle: inside only") << "rect" << QRect(5, 7, 10, 6);
}

void TestCanvasHistory::applyImageWithMask()
{
    QFETCH(QString, selection);
    QFETCH(QRect, changed);
    Canvas canvas(filled_image(QSize(40, 30), 0xff102030));
    canvas.init();
    if (selection == "all") {
        canvas.mask().fill(Qt::color1);
        // The bits were filled directly, so the canvas has to refresh what it knows about the mask
        // before the image is applied.
        canvas.updateMaskStuff();
    } else if (selection == "inverted") {
        canvas.invertMask();
    } else if (selection == "rect") {
        select_rect(&canvas, changed);
    }
    canvas.applyImageWithMask(filled_image(QSize(40, 30), 0xffa0b0c0));
    QImage expected = filled_image(QSize(40, 30), 0xff102030);
    QPainter painter(&expected);
    painter.fillRect(changed, QColor(0xa0, 0xb0, 0xc0));
    painter.end();
    COMPARE_IMAGES(canvas.image(), expected);
}

void TestCanvasHistory::applyBlendsTranslucentResult()
{
    Canvas canvas(filled_image(QSize(20, 10), 0xff000000));
    canvas.init();
    select_rect(&canvas, QRect(0, 0, 10, 10));
    // Half-transparent white, premultiplied, over black: mid grey, inside only.
    canvas.applyImageWithMask(filled_image(QSize(20, 10), 0x80808080));
    const auto* row = reinterpret_cast<const quint32*>(canvas.image().constScanLine(5));
    // Over black, each colour becomes 0x80 + 0 = 0x80, and alpha becomes 0x80 + 0x7f = 0xff.
    // Column 15 lies outside the selected columns 0 to 9 and stays black.
    QCOMPARE(row[3], 0xff808080u);
    QCOMPARE(row[15], 0xff000000u);
    // A smaller result covers only its own area.
    canvas.clearMask();
    canvas.applyImageWithMask(filled_image(QSize(2, 2), 0xff0000ff));
    QCOMPARE(reinterpret_cast<const quint32*>(canvas.image().constScanLine(1))[1], 0xff0000ffu);
    QCOMPARE(reinterpret_cast<const quint32*>(canvas.image().constScanLine(2))[2], 0xff808080u);
}

void TestCanvasHistory::invertEmptySelectsAll()
{
    Canvas canvas(filled_image(QSize(33, 5), 0xffffffff));
    canvas.init();
    canvas.invertMask();
    QVERIFY(!canvas.isMaskEmpty());
    QCOMPARE(count_set(canvas.mask()), 33 * 5);
    QCOMPARE(canvas.maskRegion(), QRegion(0, 0, 33, 5));
    canvas.invertMask();
    QVERIFY(canvas.isMaskEmpty());
    QCOMPARE(count_set(canvas.mask()), 0);
}

// The inverted mask is built in copies; when they cannot be had the selection
// stays as it was instead of vanishing (a null mask would select everything).
void TestCanvasHistory::invertWithoutMemoryKeepsSelection()
{
    // At one bit per pixel a copy of this mask takes 6,000,000 bytes, more than the 1 and 4 MiB of
    // headroom tried below, while 8 MiB may hold one copy.
    Canvas canvas(filled_image(QSize(8000, 6000), 0xffffffff));
    QVERIFY(canvas.init());
    select_rect(&canvas, QRect(10, 10, 300, 200));
    const int selected = 300 * 200;

    if (!addresslimit::available())
        QSKIP("the address space cannot be capped here (no /proc, or a sanitizer build)");
    int refusals = 0;
    for (const qint64 headroom : {qint64(1) << 20, qint64(4) << 20, qint64(8) << 20}) {
        const int before = count_set(canvas.mask());
        QVERIFY(addresslimit::run_with_headroom(headroom, [&] { canvas.invertMask(); }));
        QVERIFY(!canvas.mask().isNull());
        const int after = count_set(canvas.mask());
        // Either outcome is accepted, but nothing in between: the count stays as it was or becomes
        // its complement, such as 60,000 and 47,940,000.
        QVERIFY2(after == before || after == 8000 * 6000 - before,
                 qPrintable(QString("%1 pixels selected, %2 before").arg(after).arg(before)));
        if (after == before)
            ++refusals;
        QCOMPARE(canvas.isMaskEmpty(), after == 0);
    }
    QVERIFY(refusals > 0);
    QVERIFY(count_set(canvas.mask()) == selected || count_set(canvas.mask()) == 8000 * 6000 - selected);
}

// Asked on every repaint and dab, refreshed by the calls that follow a mask
// change; the bits after the last pixel of a row never count.
void TestCanvasHistory::maskEmptiness()
{
    Canvas canvas(filled_image(QSize(33, 5), 0xffffffff));
    canvas.init();
    canvas.invertMask(); // sets the padding bits of every row too
    QPainter painter(&canvas.mask());
    // Clears the 33 real columns. The padding bits set by the inversion remain, and the emptiness
    // check has to skip them.
    painter.fillRect(QRect(0, 0, 33, 5), Qt::color0);
    painter.end();
    canvas.updateMaskStuff();
    QVERIFY(canvas.isMaskEmpty());
    QVERIFY(canvas.maskRegion().isEmpty());

    // Column 32 is the one real pixel in its byte, so it would be lost if the padding were cut off
    // too early.
    select_rect(&canvas, QRect(32, 4, 1, 1));
    QVERIFY(!canvas.isMaskEmpty());
    QCOMPARE(canvas.maskRegion(), QRegion(32, 4, 1, 1));

    painter.begin(&canvas.mask());
    painter.fillRect(QRect(0, 0, 3, 2), Qt::color1);
    painter.end();
    canvas.updateAll();
    QCOMPARE(canvas.maskRegion(), QRegion(32, 4, 1, 1) + QRegion(0, 0, 3, 2));
    canvas.clearMask();
    QVERIFY(canvas.isMaskEmpty());
    QVERIFY(canvas.maskRegion().isEmpty());
}

void TestCanvasHistory::undoLeavesTheMaskAlone()
{
    CanvasFixture f(QSize(100, 80), filled_image(QSize(40, 30), 0xff102030));
    select_rect(f.canvas, QRect(5, 5, 10, 10));
    // Rendering leaves the edges flag false, so if it is true at the end, undo or redo has set it.
    f.canvas->grab();
    QVERIFY(!f.canvas->isEdgesDirty());
    const QImage selection = mask_image(*f.canvas);
    edit(*f.canvas, 1);
    f.canvas->clearMask();
    select_rect(f.canvas, QRect(20, 20, 5, 5));
    const QImage later = mask_image(*f.canvas);
    f.canvas->grab();
    f.canvas->undo();
    f.canvas->undo();
    f.canvas->redo();
    QVERIFY(!f.canvas->isEdgesDirty());
    COMPARE_IMAGES(mask_image(*f.canvas), later);
    // Had the two selections been equal, the comparison above would pass even if undo brought the
    // old mask back.
    QVERIFY(selection != later);
}

QTEST_MAIN(TestCanvasHistory)
#include "tst_canvas_history.moc"
