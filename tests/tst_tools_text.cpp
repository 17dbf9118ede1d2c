/*
 * Exercises the text tool through key and mouse events sent to the canvas, then checks the tool's
 * font and opacity, the canvas image, the undo count and the status bar. Qt Test runs init and
 * cleanup around each test function, and again for each data row, so a changed size or opacity
 * does not carry over. Stamps are compared with the same word painted directly by QPainter, at the
 * point where widgetToImage maps the click. Where blending matters, the darkest red value gives a
 * second check that does not depend on that painting.
 */
#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "testutil.h"
#include "texttool.h"
#include "toolfixture.h"

#include <QFontDialog>
#include <QPainter>
#include <QStatusBar>
#include <QtTest>

#include <optional>

namespace {

// What one stamp of the word must leave: drawn with antialiasing, the tool's
// font, painter opacity and pen colour, baseline starting at p.
void paint_expected_word(QImage& image, const QPointF& p, const QFont& font, double opacity,
                         const QColor& colour)
{
    // The painter blends over what is already there, so calling this twice on one image builds up
    // like two stamps; twoClicksCompose depends on that.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setOpacity(opacity);
    painter.setPen(colour);
    painter.drawText(p, QString("Morl"));
}

// The darkest red value of the image (the word is black on white).
int darkest_red(const QImage& image)
{
    // An image without pixels gives 255, the same as a purely white one.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        // The cast reads four bytes per pixel, so the image must be in a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            darkest = qMin(darkest, qRed(line[x]));
    }
    return darkest;
}
} // namespace

class TestTextTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaults();
    void activation();
    void sizeKeys_data();
    void sizeKeys();
    void opacityKeys_data();
    void opacityKeys();
    void shiftFDoesNothing();
    void fontDialog_data();
    void fontDialog();
    void clickStampsOnce();
    void twoClicksCompose();
    void stampClippedBySelection();
    void previewLeavesImageAlone();

private:
    // Optional so that each test can build and destroy its own fixture. The pointers below come
    // from it and may be used only between init and cleanup.
    std::optional<ToolFixture<TextTool>> fixture;
    // The fixture's window, canvas and tool.
    MainWindow* window = nullptr;
    Canvas* canvas = nullptr;
    TextTool* tool = nullptr;
};

void TestTextTool::init()
{
    fixture.emplace(QSize(800, 600));
    // A failure here makes Qt Test skip the test function, so the pointers are not used unset.
    QVERIFY(fixture->isReady());
    window = fixture->window();
    canvas = fixture->canvas();
    tool = fixture->tool();
    // Tests that set no colour themselves expect black; the grey levels in twoClicksCompose are
    // worked out from it.
    window->setDrawColor(Qt::black);
}

void TestTextTool::cleanup()
{
    fixture.reset();
}

void TestTextTool::defaults()
{
    // The size tables start from this value, so a new default size changes their expected numbers
    // too.
    QCOMPARE(tool->font().pointSize(), 72);
    QCOMPARE(tool->font().family(), QApplication::font().family());
    QCOMPARE(tool->font().styleHint(), QFont::SansSerif);
    QCOMPARE(tool->font().styleStrategy(), QFont::PreferDefault);
    QCOMPARE(tool->opacity(), 100);
}

void TestTextTool::activation()
{
    QCOMPARE(window->statusBar()->currentMessage(),
             QString("Resize text with [ and ], press F to select font"));
    QCOMPARE(canvas->cursorDepth(), 0);
    // The hint belongs to the active tool, so popping the tool must also empty the status bar.
    canvas->popTool();
    QCOMPARE(window->statusBar()->currentMessage(), QString());
}

void TestTextTool::sizeKeys_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("points");
    // One press changes the size by 2 points: 72 - 35 * 2 = 2, and 14 presses up give 72 + 28 =
    // 100. A 36th press down would reach 0 and must be ignored.
    QTest::newRow("35 down") << '[' << 35 << 2;
    QTest::newRow("36 down stays at 2") << '[' << 36 << 2;
    QTest::newRow("14 up") << ']' << 14 << 100;
}

void TestTextTool::sizeKeys()
{
    QFETCH(char, key);
    QFETCH(int, presses);
    QFETCH(int, points);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(canvas, key);
    QCOMPARE(tool->font().pointSize(), points);
    QCOMPARE(tool->opacity(), 100);
}

void TestTextTool::opacityKeys_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<int>("opacity");
    // A digit sets ten times its value as a percentage; a letter that is no command leaves the
    // starting 100.
    QTest::newRow("5") << '5' << 50;
    QTest::newRow("1") << '1' << 10;
    QTest::newRow("letter") << 'g' << 100;
}

void TestTextTool::opacityKeys()
{
    QFETCH(char, key);
    QFETCH(int, opacity);
    QTest::keyClick(canvas, key);
    QCOMPARE(tool->opacity(), opacity);
}

void TestTextTool::shiftFDoesNothing()
{
    bool dialogShown = false;
    testutil::answerNextModal([&](QWidget* modal) {
        dialogShown = true;
        modal->close();
    }, 20);
    const QFont before = tool->font();
    QTest::keyClick(canvas, 'F', Qt::ShiftModifier);
    // Runs the event loop for a while before the flag is read, as a dialog that appeared late
    // could otherwise go unnoticed.
    QTest::qWait(50);
    QVERIFY(!dialogShown);
    QCOMPARE(tool->font(), before);
    QCOMPARE(tool->opacity(), 100);
}

void TestTextTool::fontDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestTextTool::fontDialog()
{
    QFETCH(bool, accept);
    // Differs from the default in both size and slant, so the accepted and cancelled rows cannot
    // be confused. The odd size is also needed for the lower limit tested below.
    QFont chosen = tool->font();
    chosen.setPointSize(31);
    chosen.setItalic(true);
    const QFont before = tool->font();
    QString title;
    QFont initial;
    // Must be set up before the key press: the results are compared right after keyClick returns,
    // so the dialog has to be answered while that call is still running.
    testutil::answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        // Some other modal window is closed so that the test does not hang; the title then stays
        // empty and the comparison below fails.
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        initial = dialog->currentFont();
        // Done in the cancelled row as well, to show that a font picked in the dialog is dropped
        // on reject.
        dialog->setCurrentFont(chosen);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QTest::keyClick(canvas, 'f');
    QCOMPARE(title, QString("Select Font"));
    QCOMPARE(initial.pointSize(), 72);
    if (accept) {
        QCOMPARE(tool->font().pointSize(), 31);
        QVERIFY(tool->font().italic());
        // From an odd size the smallest size "[" reaches is 1.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(canvas, '[');
        // Fifteen presses take 31 down to 31 - 30 = 1; the other five must leave it there, since
        // QFont needs a point size above 0.
        QCOMPARE(tool->font().pointSize(), 1);
    } else {
        QCOMPARE(tool->font(), before);
    }
}

void TestTextTool::clickStampsOnce()
{
    window->setDrawColor(QColor(0, 90, 200));
    const QImage before = canvas->image().copy();
    const int undos = canvas->undoCount();
    const QPoint at(200, 300);
    QImage expected = before.copy();
    paint_expected_word(expected, canvas->widgetToImage(at), tool->font(), 1.0, QColor(0, 90, 200));

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    // If the font drew nothing, the expected image would be blank too and the next comparison
    // would pass, so a visible change is required first.
    QVERIFY(!testutil::imageDifference(canvas->image(), before).isEmpty());
    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(canvas->undoCount(), undos + 1);

    // "Morl" has no descenders: well below its baseline the image is untouched.
    const QRect below(0, canvas->widgetToImage(at).toPoint().y() + 40, 800, 100);
    COMPARE_IMAGES(canvas->image().copy(below), before.copy(below));

    // The right button stamps in the second colour.
    window->setSecondColor(QColor(200, 30, 0));
    // The middle button must neither stamp nor add an undo step. It clicks where the right button
    // does next, so a stray stamp would also spoil the final comparison.
    QTest::mouseClick(canvas, Qt::MiddleButton, Qt::NoModifier, at + QPoint(0, 100));
    QCOMPARE(canvas->undoCount(), undos + 1);
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, at + QPoint(0, 100));
    QCOMPARE(canvas->undoCount(), undos + 2);
    // Painted on top of the first expected word, so the last comparison covers both stamps.
    paint_expected_word(expected, canvas->widgetToImage(at + QPoint(0, 100)), tool->font(), 1.0,
                        QColor(200, 30, 0));
    COMPARE_IMAGES(canvas->image(), expected);
}

void TestTextTool::twoClicksCompose()
{
    QTest::keyClick(canvas, '5');
    const QPoint at(150, 300);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    const QImage once = canvas->image().copy();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
    const QImage twice = canvas->image().copy();

    // Copied only for its size and format; the fill then replaces the pixels with white.
    QImage expected = canvas->image().copy();
    expected.fill(0xffffffff);
    paint_expected_word(expected, canvas->widgetToImage(at), tool->font(), 0.5, Qt::black);
    COMPARE_IMAGES(once, expected);
    // The second word goes over the first: black at 0.5 turns 255 into about 128, and then 128
    // into about 64.
    paint_expected_word(expected, canvas->widgetToImage(at), tool->font(), 0.5, Qt::black);
    COMPARE_IMAGES(twice, expected);

    // Half strength once (about 50 % grey), a quarter of white left after two.
    QVERIFY(qAbs(darkest_red(once) - 128) <= 2);
    QVERIFY(qAbs(darkest_red(twice) - 64) <= 2);
}

void TestTextTool::stampClippedBySelection()
{
    // Covers x 100 to 219 and y 200 to 399. The word starts at x 60, left of it, so the
    // selection's edge cuts through the text.
    const QRect selected(100, 200, 120, 200);
    canvas->mask().fill(Qt::color0);
    select_rect(canvas, selected);

    const QImage before = canvas->image().copy();
    const QPoint at = canvas->imageToWidget(60, 300).toPoint();
    QImage unclipped = before.copy();
    // The click was rounded to a whole widget pixel, so its position is mapped back instead of
    // using (60, 300) directly.
    paint_expected_word(unclipped, canvas->widgetToImage(at), tool->font(), 1.0, Qt::black);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);

    QImage expected = before.copy();
    {
        QPainter painter(&expected);
        // Source mode replaces pixels instead of blending them, so the selected part is an exact
        // copy of the unclipped stamp.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(selected.topLeft(), unclipped.copy(selected));
    }
    // Makes sure that some of the word lies outside the selection; otherwise clipping would not be
    // tested at all.
    QVERIFY(!testutil::imageDifference(unclipped, expected).isEmpty());
    COMPARE_IMAGES(canvas->image(), expected);
}

// The preview is drawn at full strength whatever the opacity, over the image
// only in the widget.
void TestTextTool::previewLeavesImageAlone()
{
    // At 20 % a preview that followed the opacity would get no darker than about 204, so the 0
    // expected below tells the two apart.
    QTest::keyClick(canvas, '2');
    const QImage before = canvas->image().copy();
    send_mouse(canvas, QEvent::MouseMove, QPoint(100, 300), Qt::NoButton, Qt::NoButton);
    // The grab includes what the widget paints over the image; the conversion gives darkest_red
    // the 32-bit pixels it needs.
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(darkest_red(shown), 0);
    QCOMPARE(darkest_red(shown.copy(0, 0, 800, 150)), 255); // far above the word
}

QTEST_MAIN(TestTextTool)
#include "tst_tools_text.moc"
