/*
 * Runs five image filters through a FilterRunner on a Canvas and checks what a run leaves behind:
 * the picture, the number of undo steps and the dialogs shown. The expected picture comes from
 * calling the filter directly and painting its result over the source, so the runner and the
 * canvas are compared with the bare pixel work. run() is used where a parameter dialog matters and
 * repeat() where the stored parameter has to serve. Answers to modal dialogs are set up before the
 * run, because the run returns only after its dialogs are closed. A fresh window, runner and
 * canvas surround each data row.
 */
#include "addresslimit.h"
#include "bumpfilter.h"
#include "canvas.h"
#include "feedbackrandom.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "invertfilter.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "progressdialog.h"
#include "selectrect.h"
#include "testutil.h"

#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace filtertest;

namespace {

// One filter by its menu name, and its default parameter (0 for none).
// Runs of the mosaic start from the same random seed.
struct FilterCase
{
    // Held by the test function's local FilterCase, so the filter is gone before cleanup() deletes
    // the window it was given as parent.
    std::unique_ptr<Filter> filter;
    // The tests call repeat() without an earlier accepted dialog, so this must equal the parameter
    // a new filter starts with. If a filter's default changes, its number in filterCase() has to
    // change too.
    int value = 0;

    // Calls the filter without runner or canvas. Filters without a parameter are handed {0} like
    // the others.
    QImage expected(const QImage& source) const { return applied(*filter, source, {value}); }
};

FilterCase filterCase(const QString& name, QWidget* parent)
{
    FilterCase c;
    if (name == "Morlert") {
        c.filter = std::make_unique<InvertFilter>(parent);
    } else if (name == "Morlelate") {
        c.filter = std::make_unique<MorlelateFilter>(parent);
        c.value = 16;
    } else if (name == "Morlify") {
        c.filter = std::make_unique<MorlifyFilter>(parent);
        c.value = 25;
    } else if (name == "Morlelure") {
        c.filter = std::make_unique<BumpFilter>(parent);
        c.value = 50;
    } else {
        // Every name not listed above ends here, a misspelt one too. nameIsTheMenuEntry() would
        // reveal that, since it compares the filter's own name with the row's.
        c.filter = std::make_unique<MorlonimateFilter>(parent);
    }
    return c;
}

// `over` drawn over `base` (source-over), limited to `clip` when not empty.
QImage composed(const QImage& base, const QImage& over, const QRect& clip = QRect())
{
    QImage image = base;
    QPainter painter(&image);
    // A default QRect is null, so leaving the argument out paints over the whole base. With a
    // clip, pixels outside it keep the base's value.
    if (!clip.isNull())
        painter.setClipRect(clip);
    painter.drawImage(0, 0, over);
    return image;
}

// Presses the first button whose text equals `text` exactly. QFAIL records the failure but returns
// only from this helper, not from the lambda or test that called it.
void clickButton(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable("no button " + text));
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so no row sees the canvas or undo steps
// of another. A slot ending in _data fills the table for the slot of the same name.
class TestFilterProtocol : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nameIsTheMenuEntry_data();
    void nameIsTheMenuEntry();
    void runChangesTheWholeImage_data();
    void runChangesTheWholeImage();
    void selectionConfinesTheChange_data();
    void selectionConfinesTheChange();
    void cancelledProgressKeepsImageAndOneUndoStep_data();
    void cancelledProgressKeepsImageAndOneUndoStep();
    void progressReportsEveryRow_data();
    void progressReportsEveryRow();
    void workWithoutMemoryForTheResultFails_data();
    void workWithoutMemoryForTheResultFails();
    void cancelledParameterDialogRecordsNothing_data();
    void cancelledParameterDialogRecordsNothing();
    void acceptedParameterIsRemembered();
    void invertingTwiceOnTheCanvas();
    void tinyImageGetsNoStampButAnUndoStep();
    void filtersWithoutTheirPictureDoNothing();

private:
    std::unique_ptr<QWidget> window;
    // Owned by the window.
    FilterRunner* runner = nullptr;
    std::unique_ptr<Canvas> canvas;
    QImage source;
};

void TestFilterProtocol::init()
{
    window = std::make_unique<QWidget>();
    runner = new FilterRunner(window.get(), nullptr);
    source = noiseImage(160, 120, 21, false);
    canvas = std::make_unique<Canvas>(source);
    QVERIFY(canvas->init());
    // The untouched image already counts as one step. The tests build on this: 1 means nothing was
    // recorded, 2 one run, 3 two runs.
    QCOMPARE(canvas->undoCount(), 1);
}

void TestFilterProtocol::cleanup()
{
    // The duration is a static setting and would outlive the test that sets it to 0. Resetting it
    // here works after a failed check as well, because cleanup() still runs then.
    ProgressDialog::setMinimumDurationOfAll(-1);
    canvas.reset();
    window.reset();
}

static void addFilterRows(const QStringList& names)
{
    // The column must be called "name", as the tests fetch it by that name. The filter's name is
    // also the row's tag, so a failure report shows which filter it concerns.
    QTest::addColumn<QString>("name");
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestFilterProtocol::runChangesTheWholeImage_data()
{
    addFilterRows({"Morlert", "Morlelate", "Morlify", "Morlelure", "Morlonimate"});
}

void TestFilterProtocol::nameIsTheMenuEntry_data()
{
    runChangesTheWholeImage_data();
}

void TestFilterProtocol::nameIsTheMenuEntry()
{
    QFETCH(QString, name);
    QCOMPARE(filterCase(name, window.get()).filter->name(), name);
}

// A repeated run: no dialog, one undo step that restores the starting image.
void TestFilterProtocol::runChangesTheWholeImage()
{
    QFETCH(QString, name);
    FilterCase c = filterCase(name, window.get());
    // The generator is shared by the whole class, not owned by one filter. Seeding it before the
    // direct call and again before the run gives both the same random numbers; without the second
    // seed the run would continue the sequence where the direct call stopped.
    MorlelateFilter::generator().seed(3);
    const QImage expected = composed(source, c.expected(source));
    // Guards the comparison below, which a filter that does nothing would otherwise pass.
    QVERIFY(expected != source);
    MorlelateFilter::generator().seed(3);
    runner->repeat(c.filter.get(), canvas.get());
    COMPARE_IMAGES(canvas->image(), expected);
    QCOMPARE(canvas->undoCount(), 2);
    QVERIFY(canvas->isChanged());
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), source);
}

void TestFilterProtocol::selectionConfinesTheChange_data()
{
    runChangesTheWholeImage_data();
}

void TestFilterProtocol::selectionConfinesTheChange()
{
    QFETCH(QString, name);
    FilterCase c = filterCase(name, window.get());
    // Covers columns 30 to 99 and rows 20 to 69, so there is untouched picture on all four sides.
    const QRect selection(30, 20, 70, 50);
    select_rect(canvas.get(), selection);
    MorlelateFilter::generator().seed(3);
    // The filter sees the whole source and only the drawing is clipped. Filtering a cut-out of the
    // selection would be a different expectation, since a filter may read pixels outside it.
    const QImage expected = composed(source, c.expected(source), selection);
    MorlelateFilter::generator().seed(3);
    runner->repeat(c.filter.get(), canvas.get());
    COMPARE_IMAGES(canvas->image(), expected);
    // Ensures that something changed inside the selection, so the comparison above is not met by
    // an idle run.
    QVERIFY(expected.copy(selection) != source.copy(selection));
}

void TestFilterProtocol::cancelledProgressKeepsImageAndOneUndoStep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    // Here the maximum depends on area and stamp size instead of rows: 160 * 120 * 4 / (16 * 16) =
    // 300 for the default size 16.
    QTest::newRow("Morlelate") << "Morlelate" << "Morlelating..." << 160 * 120 * 4 / (16 * 16);
    // The maximum is the last row's number: 120 rows counted from 0 end at 119.
    QTest::newRow("Morlify") << "Morlify" << "Morlifying..." << 119;
    QTest::newRow("Morlelure") << "Morlelure" << "Morleluring..." << 119;
    QTest::newRow("Morlonimate") << "Morlonimate" << "Morlonimating..." << 119;
}

// With no delay the progress dialog appears at once and processes events
// from then on, so the timer's click on "Cancel" arrives mid-run.
void TestFilterProtocol::cancelledProgressKeepsImageAndOneUndoStep()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, maximum);
    FilterCase c = filterCase(name, window.get());
    ProgressDialog::setMinimumDurationOfAll(0);
    // The lambda only notes what it saw, and the check follows after the run. A QVERIFY inside the
    // lambda would leave just the lambda, and "Cancel" would never be clicked.
    bool sawProgress = false;
    QWidget* parent = window.get();
    testutil::answerNextModal([&](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        sawProgress = progress && progress->windowModality() == Qt::WindowModal
            && progress->parentWidget() == parent && progress->labelText() == label
            && progress->minimum() == 0 && progress->maximum() == maximum;
        clickButton(modal, "Cancel");
    });
    runner->repeat(c.filter.get(), canvas.get());
    QVERIFY(sawProgress);
    COMPARE_IMAGES(canvas->image(), source);
    // A cancelled run still records its step, although the image is the same before and after.
    // Cancelling the parameter dialog, by contrast, leaves the count at 1.
    QCOMPARE(canvas->undoCount(), 2);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), source);
}

void TestFilterProtocol::progressReportsEveryRow_data()
{
    addFilterRows({"Morlify", "Morlelure", "Morlonimate"});
}

// Pixel work: one step per row, numbered from 0; a refused step stops it.
void TestFilterProtocol::progressReportsEveryRow()
{
    QFETCH(QString, name);
    FilterCase c = filterCase(name, window.get());
    std::vector<int> steps;
    QImage result;
    const ProgressCallback record = [&steps](int step) {
        steps.push_back(step);
        // Steps 0 to 5 are accepted and step 6 is refused, so exactly seven calls are expected and
        // apply() must return false.
        return step < 6;
    };
    QVERIFY(!c.filter->apply(source, result, {c.value}, record));
    QCOMPARE(steps, std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
}

void TestFilterProtocol::workWithoutMemoryForTheResultFails_data()
{
    runChangesTheWholeImage_data();
}

// Pixel work called directly, with too little address space left for the
// result: it fails before its first step, the result null, and succeeds
// once the memory is there again. The image is larger than any block the C
// library keeps in its heap (32 MB), so that its buffer is always mapped
// anew, never taken from memory freed earlier.
void TestFilterProtocol::workWithoutMemoryForTheResultFails()
{
    if (!addresslimit::available())
        QSKIP("the address space cannot be capped here");
    QFETCH(QString, name);
    const FilterCase c = filterCase(name, window.get());
    // At four bytes a pixel this takes 48,000,000 bytes. It is created before the limit applies,
    // so only the result has to fit into the 2 MiB of headroom and cannot.
    const QImage large = filled(4000, 3000, qRgb(30, 140, 220));
    int steps = 0;
    const ProgressCallback count = [&steps](int) {
        ++steps;
        return true;
    };
    QImage result;
    // Starts as true, so the check below holds only if apply() really ran under the limit and
    // returned false.
    bool finished = true;
    QVERIFY(addresslimit::run_with_headroom(qint64(2) << 20,
                                            [&] { finished = c.filter->apply(large, result, {c.value}, count); }));
    QVERIFY(!finished);
    QVERIFY(result.isNull());
    QCOMPARE(steps, 0);

    QVERIFY(c.filter->apply(large, result, {c.value}, count));
    QCOMPARE(result.size(), large.size());
}

void TestFilterProtocol::cancelledParameterDialogRecordsNothing_data()
{
    addFilterRows({"Morlelate", "Morlify", "Morlelure"});
}

void TestFilterProtocol::cancelledParameterDialogRecordsNothing()
{
    QFETCH(QString, name);
    FilterCase c = filterCase(name, window.get());
    QString title;
    testutil::answerNextModal([&title](QWidget* modal) {
        title = modal->windowTitle();
        clickButton(modal, "Cancel");
    });
    runner->run(c.filter.get(), canvas.get());
    // Compared after the run, and empty if no dialog appeared, so this also proves that the filter
    // asked.
    QCOMPARE(title, name);
    QCOMPARE(canvas->undoCount(), 1);
    COMPARE_IMAGES(canvas->image(), source);
}

// OK stores the slider's value; a repeated run uses it without asking.
void TestFilterProtocol::acceptedParameterIsRemembered()
{
    MorlifyFilter filter(window.get());
    testutil::answerNextModal([](QWidget* modal) {
        // End moves the slider to its maximum, 100. That differs from the default 25, so a repeat
        // that fell back to the default would give another picture.
        QTest::keyClick(modal->findChild<QSlider*>(), Qt::Key_End);
        clickButton(modal, "OK");
    });
    runner->run(&filter, canvas.get());
    const QImage once = applied(filter, source, {100});
    COMPARE_IMAGES(canvas->image(), once);

    runner->repeat(&filter, canvas.get());
    // The repeat works on the canvas as the first run left it, hence `once` and not `source` as
    // its input.
    COMPARE_IMAGES(canvas->image(), applied(filter, once, {100}));
    QCOMPARE(canvas->undoCount(), 3);
}

void TestFilterProtocol::invertingTwiceOnTheCanvas()
{
    InvertFilter filter(window.get());
    runner->run(&filter, canvas.get());
    // Kept to check the middle of the history: three steps lead back from the twice inverted image
    // to this one, then to the source.
    const QImage inverted = canvas->image();
    runner->repeat(&filter, canvas.get());
    COMPARE_IMAGES(canvas->image(), source);
    QCOMPARE(canvas->undoCount(), 3);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), inverted);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), source);
}

void TestFilterProtocol::tinyImageGetsNoStampButAnUndoStep()
{
    // With the formula of the Morlelate row above, size 4 gives 1 * 1 * 4 / (4 * 4), which is 0 in
    // integer division: no stamps, yet the run counts as one undo step.
    const QImage pixel = filled(1, 1, qRgb(10, 200, 30));
    Canvas tiny(pixel);
    QVERIFY(tiny.init());
    MorlelateFilter filter(window.get());
    testutil::answerNextModal([](QWidget* modal) {
        QTest::keyClick(modal->findChild<QSlider*>(), Qt::Key_Home); // size 4
        clickButton(modal, "OK");
    });
    runner->run(&filter, &tiny);
    COMPARE_IMAGES(tiny.image(), pixel);
    QCOMPARE(tiny.undoCount(), 2);
}

// No dialog, no undo step, no change.
void TestFilterProtocol::filtersWithoutTheirPictureDoNothing()
{
    BumpFilter bump(window.get(), "/nonexistent/map.png");
    MorlonimateFilter tile(window.get(), QStringLiteral("/nonexistent/shape.png"));
    bool asked = false;
    // Closes a dialog that should not appear, so that the test fails at the check of `asked`
    // instead of waiting in the dialog.
    testutil::answerNextModal([&asked](QWidget* modal) {
        asked = true;
        modal->close();
    }, 20);
    // The casts give both list entries the same type, which the loop over a braced list needs.
    // Each filter is tried with run() and repeat(), four calls on one canvas.
    for (Filter* filter : {static_cast<Filter*>(&bump), static_cast<Filter*>(&tile)})
        for (bool repeat : {false, true}) {
            if (repeat)
                runner->repeat(filter, canvas.get());
            else
                runner->run(filter, canvas.get());
        }
    // Handles events still pending before `asked` is read.
    QCoreApplication::processEvents();
    QVERIFY(!asked);
    QCOMPARE(canvas->undoCount(), 1);
    COMPARE_IMAGES(canvas->image(), source);
}

// The .moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestFilterProtocol)
#include "tst_filters_protocol.moc"
