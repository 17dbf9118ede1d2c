/*
 * Runs the Image menu's commands on small pictures whose result can be worked out by hand, and
 * compares pixels, selection, view and history with it. A typical test opens a picture, may select
 * a part, triggers an entry, fills in its dialog through runDialog() and hands the pictures before
 * and after to checkUndoRedo(). Two tests use the resize dialog on its own, without the menu.
 * Every test gets a fresh window that starts without a document.
 */
#include "canvas.h"
#include "canvasfixture.h"
#include "canvassizedialog.h"
#include "handmadepictures.h"
#include "mainwindow.h"
#include "resizedialog.h"
#include "selectrect.h"
#include "statusfields.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// A 1-bit picture, selected where `rows` hold 'x'.
QImage mask_rows(const QStringList& rows)
{
    // The first row sets the width, so the list must not be empty and the rows should be equally
    // long. For example, {".x", ".x", ".."} gives 2 x 3 bits with (1, 0) and (1, 1) set.
    QBitmap bits(int(rows.first().size()), int(rows.size()));
    // A new QBitmap has undefined contents, so it is cleared before single bits are set.
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == 'x')
                painter.fillRect(x, y, 1, 1, Qt::color1);
    // The painter has to let go of the bitmap before it is read.
    painter.end();
    // The canvas's mask goes through the same conversion in reorient(), so the two pictures can be
    // compared directly.
    return mask_picture(bits);
}

// The view as after opening: 1:1, the image centred in the widget.
QRectF reset_view(const QSize& image, const QSize& widget)
{
    // In image coordinates, with each half an integer division: a 3 pixel wide image in an 800
    // pixel wide widget starts at 1 - 400 = -399. The rectangle has the widget's size because one
    // image pixel covers one widget pixel.
    return QRectF(image.width() / 2 - widget.width() / 2, image.height() / 2 - widget.height() / 2,
                  widget.width(), widget.height());
}

} // namespace

// The Image menu driven through its entries and dialogs: the pixels, the
// selection, the view and the history after each command.
class TestImageMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reorient_data();
    void reorient();
    void cropToSelection();
    void canvasSize_data();
    void canvasSize();
    void resizeToSizes_data();
    void resizeToSizes();
    void resizeSmoothsFinePattern();
    void resizeDialogKeepsAspect();
    void resizeDialogRefuses_data();
    void resizeDialogRefuses();
    void editsAfterwardsUseNewSize();
    void undoBringsBackSelectionAndView_data();
    void undoBringsBackSelectionAndView();
    void commandsWithoutDocument();

private:
    // The tests check the result for null before they use it.
    Canvas* open(const QImage& picture, const QString& name = "picture.png")
    {
        return fixture->openPicture(picture, name);
    }
    // The entry has to exist, as the action found is used without a check.
    void trigger(const QString& entry) { windowdriver::menuAction(window, entry)->trigger(); }
    // Runs `entry`, whose dialog `answer` fills in and accepts.
    template <class Dialog>
    void runDialog(const QString& entry, std::function<void(Dialog*)> answer)
    {
        // Shared by reference with the answer below, which runs while trigger() is still busy with
        // the dialog; this tells whether the dialog came at all.
        bool answered = false;
        // Waiting for the class name of Dialog itself is what makes the unchecked cast below
        // valid.
        windowdriver::answerNext(Dialog::staticMetaObject.className(), [&](QWidget* modal) {
            auto* dialog = static_cast<Dialog*>(modal);
            answer(dialog);
            answered = true;
            dialog->accept();
        });
        trigger(entry);
        // A failed check leaves only this helper: the test is marked as failed, but its next lines
        // still run.
        QVERIFY(answered);
    }
    // Undo gives back `before` (size, pixels, a reset view), redo `after`.
    void checkUndoRedo(const QImage& before, const QImage& after);

    // Rebuilt for each test, so neither history nor selection carries over.
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestImageMenu::init()
{
    // Opens no document, which commandsWithoutDocument() relies on; the other menu tests open
    // their own picture.
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestImageMenu::cleanup()
{
    fixture.reset();
}

// Call this right after the command, since Ctrl+Z takes back whatever the latest step was. It ends
// with the command redone, so the canvas shows `after` again.
void TestImageMenu::checkUndoRedo(const QImage& before, const QImage& after)
{
    Canvas* canvas = window->canvas();
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(canvas->viewRect(), reset_view(before.size(), canvas->size()));
    // The mask has to follow the picture's size even when nothing is selected, or later selections
    // would not line up with the pixels.
    QCOMPARE(canvas->mask().size(), before.size());
    windowdriver::press(window, Qt::Key_R, Qt::ControlModifier);
    COMPARE_IMAGES(canvas->image(), after);
    QCOMPARE(canvas->viewRect(), reset_view(after.size(), canvas->size()));
    QCOMPARE(canvas->mask().size(), after.size());
}

void TestImageMenu::reorient_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QImage>("expected");
    // Where the two selected pixels end up. Clockwise, pixel 1 goes from (0, 0) to (1, 0) and
    // pixel 2 from (1, 0) to (1, 1), so the right column is set in the first two rows.
    QTest::addColumn<QImage>("expectedMask");
    // The picture is 3 x 2: 1 2 3 / 4 5 6, with pixels 1 and 2 selected.
    QTest::newRow("clockwise") << "Rotate 90\u00b0 Clockwise" << pixel_rows({{4, 1}, {5, 2}, {6, 3}}, 0xff000000)
                               << mask_rows({".x", ".x", ".."});
    // The last column, 3 and 6, becomes the top row; pixels 1 and 2 end in the left column at rows
    // 2 and 1.
    QTest::newRow("counter-clockwise") << "Rotate 90\u00b0 Counter-clockwise" << pixel_rows({{3, 6}, {2, 5}, {1, 4}}, 0xff000000)
                                       << mask_rows({"..", "x.", "x."});
    // Both rows and columns are reversed, so pixel 1 lands at (2, 1) and pixel 2 at (1, 1).
    QTest::newRow("180") << "Rotate 180\u00b0" << pixel_rows({{6, 5, 4}, {3, 2, 1}}, 0xff000000) << mask_rows({"...", ".xx"});
    QTest::newRow("flip horizontal") << "Flip Horizontal" << pixel_rows({{3, 2, 1}, {6, 5, 4}}, 0xff000000)
                                     << mask_rows({".xx", "..."});
    QTest::newRow("flip vertical") << "Flip Vertical" << pixel_rows({{4, 5, 6}, {1, 2, 3}}, 0xff000000) << mask_rows({"...", "xx."});
}

// Each move, without and with a selection: the pixels move exactly, the
// selection with them, one undo step that brings back the size.
void TestImageMenu::reorient()
{
    QFETCH(QString, entry);
    QFETCH(QImage, expected);
    QFETCH(QImage, expectedMask);
    const QImage picture = pixel_rows({{1, 2, 3}, {4, 5, 6}}, 0xff000000);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    // The count after opening is the base, so the check below is for exactly one more step.
    const int undos = canvas->undoCount();
    trigger(entry);
    COMPARE_IMAGES(canvas->image(), expected);
    QVERIFY(canvas->isMaskEmpty());
    QCOMPARE(canvas->undoCount(), undos + 1);
    checkUndoRedo(picture, expected);

    // checkUndoRedo() left the command redone, so it is undone once more to select in the original
    // picture.
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    // Covers pixels 1 and 2, the ones expectedMask is drawn for.
    select_rect(canvas, QRect(0, 0, 2, 1));
    trigger(entry);
    COMPARE_IMAGES(canvas->image(), expected);
    COMPARE_IMAGES(mask_picture(canvas->mask()), expectedMask);
    QCOMPARE(canvas->viewRect(), reset_view(expected.size(), canvas->size()));
}

// An L-shaped selection: its bounding rectangle, the corner it leaves out
// transparent; the selection is cleared and the view reset.
void TestImageMenu::cropToSelection()
{
    const QImage picture = pixel_rows({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}, 0xff000000);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    QAction* crop = windowdriver::menuAction(window, "Crop to Selection");
    QVERIFY(!crop->isEnabled());
    // The two rectangles add up to an L: column 1 in all three rows, then columns 1 to 3 of the
    // last row. Its bounding rectangle is 3 x 3 from (1, 0).
    select_rect(canvas, QRect(1, 0, 1, 3));
    select_rect(canvas, QRect(1, 2, 3, 1));
    QVERIFY(crop->isEnabled());
    windowdriver::press(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    // Columns 1 to 3 of the picture. The zeros hold the places of the four pixels outside the L,
    // which the calls below make fully transparent.
    QImage expected = pixel_rows({{2, 0, 0}, {7, 0, 0}, {12, 13, 14}}, 0xff000000);
    expected.setPixel(1, 0, 0u);
    expected.setPixel(2, 0, 0u);
    expected.setPixel(1, 1, 0u);
    expected.setPixel(2, 1, 0u);
    COMPARE_IMAGES(canvas->image(), expected);
    QVERIFY(canvas->isMaskEmpty());
    // The crop cleared the selection, so the entry must be disabled again without any further
    // action.
    QVERIFY(!crop->isEnabled());
    QCOMPARE(canvas->viewRect(), reset_view(expected.size(), canvas->size()));
    checkUndoRedo(picture, expected);
}

void TestImageMenu::canvasSize_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<QSize>("size");
    // Where the old top left corner lands in the new canvas; negative where pixels are cut off.
    // Growing 3 x 2 to 6 x 5 from the bottom right gives 6 - 3 = 3 and 5 - 2 = 3.
    QTest::addColumn<QPoint>("offset");
    // A 3 x 2 picture.
    QTest::newRow("grown, bottom right") << int(Qt::AlignBottom | Qt::AlignRight) << QSize(6, 5) << QPoint(3, 3);
    // The spare 3 pixels each way do not halve evenly; the odd one goes to the right and the
    // bottom, so the offset is 1 and not 2.
    QTest::newRow("grown, centre") << int(Qt::AlignCenter) << QSize(6, 5) << QPoint(1, 1);
    // One spare column, centred, also goes to the right: 1 / 2 gives 0.
    QTest::newRow("grown, top") << int(Qt::AlignTop | Qt::AlignHCenter) << QSize(4, 3) << QPoint(0, 0);
    // 1 - 3 = -2, so only the last column, pixels 3 and 6, is left.
    QTest::newRow("shrunk, right") << int(Qt::AlignVCenter | Qt::AlignRight) << QSize(1, 2) << QPoint(-2, 0);
}

void TestImageMenu::canvasSize()
{
    QFETCH(int, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const QImage picture = pixel_rows({{1, 2, 3}, {4, 5, 6}}, 0xff000000);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    runDialog<CanvasSizeDialog>("Canvas Size...", [&](CanvasSizeDialog* dialog) {
        // The dialog has to start from the open picture's size and a centred anchor before
        // anything is entered.
        QCOMPARE(dialog->imageSize(), picture.size());
        QCOMPARE(dialog->anchor(), Qt::Alignment(Qt::AlignCenter));
        dialog->widthPixelsBox()->setValue(size.width());
        dialog->heightPixelsBox()->setValue(size.height());
        dialog->setAnchor(Qt::Alignment(anchor));
    });
    // Starts fully transparent, so the area the picture does not cover is expected to be
    // transparent too.
    QImage expected = filled_image(size, 0);
    // The temporary painter ends with this statement, so the picture is finished before it is
    // compared; parts outside the new size are clipped.
    QPainter(&expected).drawImage(offset, picture);
    COMPARE_IMAGES(canvas->image(), expected);
    checkUndoRedo(picture, expected);
}

void TestImageMenu::resizeToSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1 x 1") << QSize(1, 1);
    QTest::newRow("smaller") << QSize(31, 17);
    QTest::newRow("larger, other aspect") << QSize(150, 40);
}

// A flat picture stays flat at every size, so the pixels are known.
void TestImageMenu::resizeToSizes()
{
    QFETCH(QSize, size);
    const QImage flat = filled_image(QSize(64, 48), 0xff3060c0u);
    Canvas* canvas = open(flat);
    QVERIFY(canvas);
    // Only there to show that resizing clears a selection.
    select_rect(canvas, QRect(2, 2, 5, 5));
    runDialog<ResizeDialog>("Resize Image...", [&](ResizeDialog* dialog) {
        // Must come first: with the aspect kept, setting one box would change the other, and 64 x
        // 48 could not become 150 x 40.
        dialog->keepAspectBox()->setChecked(false);
        dialog->widthPixelsBox()->setValue(size.width());
        dialog->heightPixelsBox()->setValue(size.height());
        QVERIFY(dialog->canAccept());
    });
    QImage expected = filled_image(size, 0xff3060c0u);
    COMPARE_IMAGES(canvas->image(), expected);
    QVERIFY(canvas->isMaskEmpty());
    checkUndoRedo(flat, expected);
}

// Black and white pixels in a checker of single pixels, halved: each new
// pixel stands for a block of two black and two white ones and is their mean,
// mid grey, where picking one pixel of the block would give black or white.
void TestImageMenu::resizeSmoothsFinePattern()
{
    QImage checker(QSize(64, 48), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
    Canvas* canvas = open(checker);
    QVERIFY(canvas);
    runDialog<ResizeDialog>("Resize Image...", [&](ResizeDialog* dialog) {
        // Only the width is entered; the kept aspect gives the height, 48 * 32 / 64 = 24.
        dialog->widthPixelsBox()->setValue(32);
        QCOMPARE(dialog->imageSize(), QSize(32, 24));
    });
    const QImage& halved = canvas->image();
    QCOMPARE(halved.size(), QSize(32, 24));
    for (int y = 0; y < halved.height(); ++y)
        for (int x = 0; x < halved.width(); ++x) {
            const QRgb pixel = halved.pixel(x, y);
            // The mean of two 0 and two 255 is 127.5, so 126 to 130 is accepted. Equal channels
            // and full alpha rule out a tint or a loss of opacity.
            QVERIFY2(qAlpha(pixel) == 255 && std::abs(qRed(pixel) - 128) <= 2 && qRed(pixel) == qGreen(pixel)
                         && qGreen(pixel) == qBlue(pixel),
                     qPrintable(QString("pixel (%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
        }
}

void TestImageMenu::resizeDialogKeepsAspect()
{
    ResizeDialog dialog(QSize(800, 600));
    QVERIFY(dialog.keepAspectBox()->isChecked());
    // Half of 800, so the height follows to 300 and the percentage to 50.
    dialog.widthPixelsBox()->setValue(400);
    QCOMPARE(dialog.imageSize(), QSize(400, 300));
    QCOMPARE(dialog.heightPercentBox()->value(), 50.0);
    // Percentages refer to the original 800 x 600 and not to the current 400 x 300: 25 % gives 200
    // x 150.
    dialog.heightPercentBox()->setValue(25);
    QCOMPARE(dialog.imageSize(), QSize(200, 150));
    QCOMPARE(dialog.widthPercentBox()->value(), 25.0);
    dialog.widthPixelsBox()->setValue(1); // 0.75 rounds to 1
    QCOMPARE(dialog.imageSize(), QSize(1, 1));
    // With the link off, a new height leaves the width at 1.
    dialog.keepAspectBox()->setChecked(false);
    dialog.heightPixelsBox()->setValue(7);
    QCOMPARE(dialog.imageSize(), QSize(1, 7));
}

void TestImageMenu::resizeDialogRefuses_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no width") << QSize(0, 10) << "The width and the height must be at least 1 pixel.";
    QTest::newRow("no height") << QSize(10, 0) << "The width and the height must be at least 1 pixel.";
    // 16384 * 16384 is exactly 1 << 28, so one more row is the smallest excess at this width. %L
    // writes the numbers in the locale's style, as the dialog's text is expected to.
    QTest::newRow("one pixel over the largest picture")
        << QSize(16384, 16385)
        << QString("16384 x 16385 is %L1 pixels; the largest picture this program opens has %L2.")
               .arg(qint64(16384) * 16385)
               .arg(qint64(1) << 28);
}

void TestImageMenu::resizeDialogRefuses()
{
    QFETCH(QSize, size);
    QFETCH(QString, reason);
    ResizeDialog dialog(QSize(100, 100));
    // Otherwise entering the height would change the width just set, and the wanted size would not
    // be reached.
    dialog.keepAspectBox()->setChecked(false);
    QVERIFY(dialog.canAccept());
    dialog.widthPixelsBox()->setValue(size.width());
    dialog.heightPixelsBox()->setValue(size.height());
    QVERIFY(!dialog.canAccept());
    QCOMPARE(dialog.shownProblem(), reason);
    // Exactly the largest size allowed. It also shows that the dialog recovers: the message goes
    // away and it can be accepted again.
    dialog.widthPixelsBox()->setValue(16384);
    dialog.heightPixelsBox()->setValue(16384);
    QVERIFY(dialog.canAccept());
    QCOMPARE(dialog.shownProblem(), QString());
}

void TestImageMenu::undoBringsBackSelectionAndView_data()
{
    QTest::addColumn<QString>("command");
    // For the crop this has to equal the size of the selection made in the test, 20 x 10, as the
    // command takes no size of its own.
    QTest::addColumn<QSize>("size"); // the picture's after the command
    QTest::addColumn<bool>("fit");   // fitted to the window, else at 225 %
    // Each of the three commands is run under both views, six rows in all.
    for (const bool fit : {true, false}) {
        const QString view = fit ? " (fitted)" : " (225 %)";
        QTest::newRow(qPrintable("crop" + view)) << QString("Crop to Selection") << QSize(20, 10) << fit;
        QTest::newRow(qPrintable("resize" + view)) << QString("Resize Image...") << QSize(30, 50) << fit;
        QTest::newRow(qPrintable("canvas size" + view)) << QString("Canvas Size...") << QSize(90, 25) << fit;
    }
}

// Undo and redo of a change of size bring back the selection each picture
// had; a fitted view is fitted to each picture, any other keeps its zoom and
// shows the picture in the middle.
void TestImageMenu::undoBringsBackSelectionAndView()
{
    QFETCH(QString, command);
    QFETCH(QSize, size);
    QFETCH(bool, fit);
    const QImage picture = filled_image(QSize(60, 40), 0xff3060c0u);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    const QRect before(5, 6, 20, 10);
    select_rect(canvas, before);
    if (fit) {
        windowdriver::press(window, Qt::Key_9, Qt::ControlModifier);
    } else {
        // Two zoom steps lead from 1:1 to the 225 % that checkView expects.
        windowdriver::press(window, Qt::Key_Equal, Qt::ControlModifier);
        windowdriver::press(window, Qt::Key_Equal, Qt::ControlModifier);
    }
    const auto checkView = [&](const QSize& shown) {
        // A fitted view uses the smaller ratio, so the whole picture shows: a 600 x 400 canvas
        // shows 60 x 40 at 10, and 20 x 10 at min(30, 40) = 30.
        const double scale = fit ? std::min(double(canvas->width()) / shown.width(),
                                            double(canvas->height()) / shown.height())
                                 : 2.25;
        QVERIFY2(std::abs(canvas->zoomFactor() - scale) < 1e-9, qPrintable(QString::number(canvas->zoomFactor())));
        const QPointF centre = canvas->center();
        // The distance is in image pixels; times the scale it is in screen pixels, of which one is
        // allowed for rounding.
        QVERIFY(std::abs(centre.x() - shown.width() / 2.0) * scale <= 1);
        QVERIFY(std::abs(centre.y() - shown.height() / 2.0) * scale <= 1);
    };
    const auto checkSelection = [&](const QRect& selected) {
        QCOMPARE(canvas->maskRegion().boundingRect(), selected);
        // The bounding rectangle alone would accept gaps; a count equal to its area, 20 * 10 = 200
        // for the first selection, shows that it is filled.
        QCOMPARE(count_set(canvas->mask()), selected.width() * selected.height());
    };

    if (command == "Crop to Selection") {
        trigger(command);
    } else if (command == "Resize Image...") {
        runDialog<ResizeDialog>(command, [&](ResizeDialog* dialog) {
            dialog->keepAspectBox()->setChecked(false);
            dialog->widthPixelsBox()->setValue(size.width());
            dialog->heightPixelsBox()->setValue(size.height());
        });
    } else {
        // The anchor stays as the dialog starts it, since only the size matters here.
        runDialog<CanvasSizeDialog>(command, [&](CanvasSizeDialog* dialog) {
            dialog->widthPixelsBox()->setValue(size.width());
            dialog->heightPixelsBox()->setValue(size.height());
        });
    }
    QCOMPARE(canvas->image().size(), size);
    QVERIFY(canvas->isMaskEmpty());
    checkView(size);
    // Selected after the command, so the redo has to bring back this selection and not the empty
    // one the command left. It fits into the smallest result, 20 x 10.
    const QRect after(1, 2, 5, 4);
    select_rect(canvas, after);

    // A single undo reverts the size although a selection was made since, so the selection is no
    // step of its own here.
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(canvas->image().size(), picture.size());
    checkSelection(before);
    checkView(picture.size());
    windowdriver::press(window, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(canvas->image().size(), size);
    checkSelection(after);
    checkView(size);
    // Undone a second time, to show that the redo did not lose the first selection.
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    checkSelection(before);
    // The entry has to follow a selection that comes back through undo, not only one made by hand.
    QCOMPARE(windowdriver::menuAction(window, "Crop to Selection")->isEnabled(), true);
}

// A filter and a selection after a change of size work on the new size.
void TestImageMenu::editsAfterwardsUseNewSize()
{
    const QImage white = filled_image(QSize(40, 30), 0xffffffffu);
    Canvas* canvas = open(white);
    QVERIFY(canvas);
    // Turns 40 x 30 into 30 x 40, so width and height can be told apart below.
    trigger("Rotate 90\u00b0 Clockwise");
    windowdriver::press(window, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(count_set(canvas->mask()), 30 * 40);
    // Clears the full selection, because select_rect() adds to what is already selected.
    windowdriver::press(window, Qt::Key_D, Qt::ControlModifier);
    // Rows 35 to 39 exist only in the turned picture; the old one was 30 high.
    select_rect(canvas, QRect(0, 35, 30, 5));
    // Inverting is limited to the selection: the white strip turns black, the rest stays white.
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    QImage expected = filled_image(QSize(30, 40), 0xffffffffu);
    QPainter(&expected).fillRect(0, 35, 30, 5, Qt::black);
    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(fixture->window()->findChild<StatusFields*>()->sizeText(), QString("30 x 40"));
}

void TestImageMenu::commandsWithoutDocument()
{
    // With no document open, each of these is disabled but must still have a status tip.
    for (const char* entry : {"Crop to Selection", "Resize Image...", "Canvas Size...", "Rotate 90\u00b0 Clockwise",
                              "Rotate 90\u00b0 Counter-clockwise", "Rotate 180\u00b0", "Flip Horizontal",
                              "Flip Vertical", "Cut", "Copy", "Paste"}) {
        QAction* action = windowdriver::menuAction(window, entry);
        QVERIFY2(action && !action->isEnabled(), entry);
        QVERIFY2(!action->statusTip().isEmpty(), entry);
    }
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    // These need no more than a document. "Crop to Selection" is not among them, as it also needs
    // a selection.
    for (const char* entry : {"Resize Image...", "Rotate 180\u00b0", "Cut", "Copy"})
        QVERIFY2(windowdriver::menuAction(window, entry)->isEnabled(), entry);
}

QTEST_MAIN(TestImageMenu)
#include "tst_shell_imagemenu.moc"
