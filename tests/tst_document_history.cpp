#include "canvasfixture.h"
#include "document.h"
#include "handmadepictures.h"
#include "history.h"
#include "testutil.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

// What the document's history keeps: the saved point through undo and new
// edits, the byte budget while one step grows, and the floating piece
// composed over the picture when it is fixed.
class TestDocumentHistory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void savedPointDoesNotComeBackAtTheSameDepth();
    void growingStepStaysWithinTheBudget();
    void fixedTranslucentPieceComposesOverThePicture();
};

namespace {

// Paints `rect` of `document` in `colour` as one undo step.
void paint_step(Document* document, const QRect& rect, QColor colour)
{
    DocumentEdit edit = document->edit(rect);
    QVERIFY(edit.paint(rect, [&](QPainter& painter) { painter.fillRect(rect, colour); }));
    edit.end();
}

// The stored (premultiplied) value of a pixel.
QRgb stored(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

} // namespace

void TestDocumentHistory::cleanup()
{
    History::setBudget(-1);
}

// Saved after two edits, then two undos and two other edits: the picture is
// as deep in the history as the saved one, but it is not the saved one.
void TestDocumentHistory::savedPointDoesNotComeBackAtTheSameDepth()
{
    Document document(filled_image(QSize(64, 64), 0xffffffffu));
    document.start();
    paint_step(&document, QRect(0, 0, 8, 8), Qt::red);
    paint_step(&document, QRect(8, 8, 8, 8), Qt::green);
    document.setChanged(false);
    document.undo();
    document.undo();
    QVERIFY(document.isChanged());
    paint_step(&document, QRect(16, 16, 8, 8), Qt::blue);
    QVERIFY(document.isChanged());
    paint_step(&document, QRect(24, 24, 8, 8), Qt::black);
    QCOMPARE(document.undoCount(), 3);
    QVERIFY(document.isChanged());
}

// Three closed steps, then a stroke whose step grows tile by tile: every tile
// it adds counts, so older steps go as it grows and the history never holds
// more than its budget while the growing step alone fits in it.
void TestDocumentHistory::growingStepStaysWithinTheBudget()
{
    const int tile = History::tileEdge;
    const qint64 tileBytes = qint64(tile) * tile * 4;
    History::setBudget(40 * tileBytes);
    Document document(filled_image(QSize(32 * tile, 32 * tile), 0xffffffffu));
    document.start();
    for (int step = 0; step < 3; ++step)
        paint_step(&document, QRect(0, step * tile, 10 * tile, tile), Qt::red);
    QCOMPARE(document.historyBytes(), 30 * tileBytes);

    DocumentEdit stroke = document.edit(QRect());
    for (int dab = 0; dab < 35; ++dab) {
        const QRect rect(dab * tile % (32 * tile), (10 + dab / 32) * tile, tile, tile);
        QVERIFY(stroke.paint(rect, [&](QPainter& painter) { painter.fillRect(rect, Qt::blue); }));
        QVERIFY2(document.historyBytes() <= 40 * tileBytes,
                 qPrintable(QString("dab %1: %2 bytes").arg(dab).arg(document.historyBytes())));
    }
    stroke.end();
    QCOMPARE(document.historyBytes(), 35 * tileBytes);
    QCOMPARE(document.undoCount(), 1);
}

// A translucent piece fixed over a translucent picture: every pixel is the
// piece over the picture, premultiplied source-over computed here in floating
// point, within one level; pixels outside the piece are untouched.
void TestDocumentHistory::fixedTranslucentPieceComposesOverThePicture()
{
    const QImage picture = random_premultiplied(40, 30, 7);
    const QImage piece = random_premultiplied(17, 11, 8);
    const QPoint at(5, 9);
    Document document(picture);
    document.start();
    document.floatPiece(piece, at);
    QVERIFY(document.fixFloatingPiece());
    const QImage& fixed = document.image();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb below = stored(picture, x, y);
            const QPoint inPiece = QPoint(x, y) - at;
            if (!piece.rect().contains(inPiece)) {
                QCOMPARE(stored(fixed, x, y), below);
                continue;
            }
            const QRgb above = stored(piece, inPiece.x(), inPiece.y());
            const double keep = 1.0 - qAlpha(above) / 255.0;
            const auto over = [&](int top, int bottom) { return int(std::lround(top + bottom * keep)); };
            const QRgb got = stored(fixed, x, y);
            const int expected[4] = {over(qAlpha(above), qAlpha(below)), over(qRed(above), qRed(below)),
                                     over(qGreen(above), qGreen(below)), over(qBlue(above), qBlue(below))};
            const int actual[4] = {qAlpha(got), qRed(got), qGreen(got), qBlue(got)};
            for (int c = 0; c < 4; ++c)
                QVERIFY2(std::abs(actual[c] - expected[c]) <= 1,
                         qPrintable(QString("pixel %1,%2 channel %3: %4, expected %5")
                                        .arg(x).arg(y).arg(c).arg(actual[c]).arg(expected[c])));
        }
    }
}

QTEST_MAIN(TestDocumentHistory)
#include "tst_document_history.moc"
