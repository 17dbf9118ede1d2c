#include "bumpfilter.h"
#include "canvas.h"
#include "canvasfixture.h"
#include "feedbackrandom.h"
#include "filterpreview.h"
#include "filtertestutil.h"
#include "mainwindow.h"
#include "maskbits.h"
#include "morlelatefilter.h"
#include "morlifyfilter.h"
#include "morlonimatefilter.h"
#include "renderpreview.h"
#include "samplegrid.h"
#include "selectrect.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace filtertest;

namespace {

// A filter by menu entry and the value it is previewed at.
struct Setting
{
    // The entry names are matched by newFilter, which also decides the filter type for the tests
    // that use no window.
    const char* filter;
    int value;
};

} // namespace

// The live preview of the filters' parameter dialogs: what it shows against
// what the run then does, and what it leaves behind.
class TestFilterPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewIsTheRunAtTheSamples_data();
    void previewIsTheRunAtTheSamples();
    void previewSameOnEveryThreadCount_data();
    void previewSameOnEveryThreadCount();
    void mosaicRunsAfterAPreviewAsWithout_data();
    void mosaicRunsAfterAPreviewAsWithout();
    void canvasShowsThePreviewInsteadOfThePicture();
    void dialogShowsTheLastValueAndOkRunsIt_data();
    void dialogShowsTheLastValueAndOkRunsIt();
    void cancelLeavesWhatACancelWithoutPreviewLeaves();
    void previewBoxIsRemembered();
    void previewFollowsTheViewAndNeverShowsAnOldOne();

private:
    // The dialog's controls, once it is open.
    static QSlider* slider(QWidget* dialog) { return dialog->findChild<QSlider*>(); }
    static QCheckBox* previewBox(QWidget* dialog) { return dialog->findChild<QCheckBox*>(); }
    static void click(QWidget* dialog, const QString& text);
    // A shown window with a document of `picture` (800 x 600), its view set.
    bool openDocument(const QImage& picture);
    // A filter object of its own, by menu entry.
    static std::unique_ptr<Filter> newFilter(const QString& entry);
    // What a run of `filter` with `value` makes of `source` inside `selection`
    // (none when empty).
    static QImage run(const Filter& filter, const QImage& source, int value, const QRect& selection);

    // Optional so that a test can build its window when it needs one and cleanup can destroy it
    // before the next test.
    std::optional<WindowFixture> fixture;
    // Points to the window of fixture and is valid only between openDocument and cleanup.
    MainWindow* window = nullptr;
};

void TestFilterPreview::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestFilterPreview::init()
{
    // Without the stored key the dialog opens with its preview box ticked, which the window tests
    // count on.
    QSettings().remove("filters/preview");
}

void TestFilterPreview::cleanup()
{
    // The window goes first and the pointer to it is cleared right after. The key is removed once
    // more so that a box unticked by a test does not outlive it.
    fixture.reset();
    window = nullptr;
    QSettings().remove("filters/preview");
}

void TestFilterPreview::click(QWidget* dialog, const QString& text)
{
    // The text must match exactly. If no button has it nothing is clicked, and the dialog stays
    // open.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            QTest::mouseClick(button, Qt::LeftButton);
}

bool TestFilterPreview::openDocument(const QImage& picture)
{
    fixture.emplace(WindowFixture::NewDocument);
    window = fixture->window();
    Canvas* canvas = window->canvas();
    if (!fixture->isReady() || !QTest::qWaitFor([canvas] { return !canvas->visibleImageRect().isEmpty(); }))
        return false;
    canvas->image() = picture;
    return true;
}

std::unique_ptr<Filter> TestFilterPreview::newFilter(const QString& entry)
{
    if (entry == "Morlify")
        return std::make_unique<MorlifyFilter>(nullptr);
    if (entry == "Morlelure")
        return std::make_unique<BumpFilter>(nullptr);
    if (entry == "Morlonimate")
        return std::make_unique<MorlonimateFilter>(nullptr);
    // The mosaic is the fallback, so a misspelt entry would give it as well.
    return std::make_unique<MorlelateFilter>(nullptr);
}

QImage TestFilterPreview::run(const Filter& filter, const QImage& source, int value, const QRect& selection)
{
    Canvas canvas(source);
    canvas.init();
    if (!selection.isEmpty())
        select_rect(&canvas, selection);
    canvas.applyImageWithMask(applied(filter, source, {value}));
    return canvas.image();
}

void TestFilterPreview::previewIsTheRunAtTheSamples_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<double>("zoom");
    const Setting settings[] = {{"Morlify", 25},     {"Morlify", 100},  {"Morlelure", 50}, {"Morlelure", -100},
                                {"Morlonimate", 0}, {"Morlelate", 16}, {"Morlelate", 5}};
    for (const auto& setting : settings)
        for (bool selection : {false, true})
            for (double zoom : {1.0, 0.3})
                QTest::addRow("%s %d%s, zoom %g", setting.filter, setting.value,
                              selection ? ", two rectangles selected" : "", zoom)
                    << QString(setting.filter) << setting.value << selection << zoom;
}

// The visible window lies inside the picture away from its corner, so that
// neighbours outside it, the map and tile phases and the clamping at the
// picture's edges all matter; the run comes after the preview, so that the
// mosaic's run takes the random numbers its preview drew.
void TestFilterPreview::previewIsTheRunAtTheSamples()
{
    QFETCH(QString, filter);
    QFETCH(int, value);
    QFETCH(bool, selection);
    QFETCH(double, zoom);
    const std::unique_ptr<Filter> work = newFilter(filter);
    Canvas canvas(noiseImage(300, 260, 7, true));
    canvas.init();
    if (selection) {
        select_rect(&canvas, QRect(50, 40, 90, 70));
        select_rect(&canvas, QRect(120, 100, 150, 140));
    }
    const QRect visible(37, 21, 263, 150);
    const SampleGrid grid = SampleGrid::forView(visible, zoom);
    QCOMPARE(grid.isEmpty(), false);
    const QImage mask = canvas.isMaskEmpty() ? QImage() : MaskBits(canvas.mask()).image();
    const QImage preview = render_preview(*work, canvas.image(), mask, grid, {value});

    canvas.applyImageWithMask(applied(*work, canvas.image(), {value}));
    COMPARE_IMAGES(preview, grid.gather(canvas.image()));
}

void TestFilterPreview::previewSameOnEveryThreadCount_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("zoom");
    // At size 4 the mosaic draws 700 * 520 * 4 / 16 = 91000 stamps on this picture, at size 30
    // only 1617.
    const Setting settings[] = {{"Morlify", 25}, {"Morlelure", 50}, {"Morlonimate", 0}, {"Morlelate", 4},
                                {"Morlelate", 30}};
    for (const auto& setting : settings)
        for (double zoom : {1.0, 0.3})
            QTest::addRow("%s %d, zoom %g", setting.filter, setting.value, zoom)
                << QString(setting.filter) << setting.value << zoom;
}

// A picture large enough for bands of samples on every thread and, for the
// mosaic, many chunks of stamps; one filter object throughout, so that the
// mosaic's previews all take the numbers the first one kept.
void TestFilterPreview::previewSameOnEveryThreadCount()
{
    QFETCH(QString, filter);
    QFETCH(int, value);
    QFETCH(double, zoom);
    const std::unique_ptr<Filter> work = newFilter(filter);
    Canvas canvas(noiseImage(700, 520, 11, true));
    canvas.init();
    select_rect(&canvas, QRect(30, 20, 400, 300));
    select_rect(&canvas, QRect(350, 200, 330, 310));
    const QImage mask = MaskBits(canvas.mask()).image();
    const SampleGrid grid = SampleGrid::forView(QRect(9, 13, 680, 500), zoom);
    QImage expected;
    {
        const ThreadCap scope(1);
        expected = render_preview(*work, canvas.image(), mask, grid, {value});
    }
    QVERIFY(!expected.isNull());
    for (int threads : {2, 3, 7, 16}) {
        const ThreadCap scope(threads);
        COMPARE_IMAGES(render_preview(*work, canvas.image(), mask, grid, {value}), expected);
    }
}

void TestFilterPreview::mosaicRunsAfterAPreviewAsWithout_data()
{
    QTest::addColumn<int>("previewed");
    // The runs at size 16 need 468 stamps, or 936 numbers, each. A preview at 6 takes 3333 stamps
    // and 6666 numbers, more than both runs together; one at 40 takes 75 stamps and 150 numbers,
    // so the first run has to draw the rest itself.
    QTest::newRow("previewed at the size run") << 16;
    QTest::newRow("previewed at a smaller size (more numbers drawn)") << 6;
    QTest::newRow("previewed at a larger size (fewer numbers drawn)") << 40;
}

// Two runs in a row, after a preview and without one from the same start of
// the random sequence: the same stamps both times.
void TestFilterPreview::mosaicRunsAfterAPreviewAsWithout()
{
    QFETCH(int, previewed);
    const QImage source = noiseImage(200, 150, 3, false);
    const auto twoRuns = [&source](bool preview, int previewSize) {
        MorlelateFilter mosaic(nullptr);
        MorlelateFilter::generator().seed(41);
        if (preview)
            render_preview(mosaic, source, QImage(), SampleGrid::whole(QRect(20, 10, 100, 80)), {previewSize});
        const QImage first = applied(mosaic, source, {16});
        const QImage second = applied(mosaic, first, {16});
        return std::make_pair(first, second);
    };
    const auto [withFirst, withSecond] = twoRuns(true, previewed);
    const auto [withoutFirst, withoutSecond] = twoRuns(false, 0);
    COMPARE_IMAGES(withFirst, withoutFirst);
    COMPARE_IMAGES(withSecond, withoutSecond);
}

// A translucent preview is shown instead of the picture, not over it: under
// it lies what lies under a transparent picture (the checkerboard of 8-pixel
// squares), and the picture shows around it and again once it is cleared.
void TestFilterPreview::canvasShowsThePreviewInsteadOfThePicture()
{
    CanvasFixture fixture(QSize(200, 150), filled_image(QSize(200, 150), qRgb(10, 20, 30)));
    Canvas* canvas = fixture.canvas;
    QCOMPARE(canvas->viewRect(), QRectF(0, 0, 200, 150));
    const QImage piece = noiseImage(60, 40, 5, true);
    const QRect area(30, 20, 60, 40);
    canvas->setPreview(piece, area);
    QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            const quint32 above = reinterpret_cast<const quint32*>(piece.constScanLine(y))[x];
            const int under = (at.x() / 8 + at.y() / 8) % 2 ? 0xcc : 0xff;
            const double keep = 1.0 - qAlpha(above) / 255.0;
            const QRgb got = shown.pixel(at);
            const int expected[3] = {int(std::lround(qRed(above) + under * keep)),
                                     int(std::lround(qGreen(above) + under * keep)),
                                     int(std::lround(qBlue(above) + under * keep))};
            QVERIFY2(std::abs(qRed(got) - expected[0]) <= 1 && std::abs(qGreen(got) - expected[1]) <= 1
                         && std::abs(qBlue(got) - expected[2]) <= 1,
                     qPrintable(QString("widget (%1, %2): %3").arg(at.x()).arg(at.y()).arg(got, 8, 16)));
        }
    QCOMPARE(shown.pixel(29, 20), qRgb(10, 20, 30));
    QCOMPARE(shown.pixel(90, 59), qRgb(10, 20, 30));

    canvas->clearPreview();
    QVERIFY(canvas->previewImage().isNull());
    shown = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    COMPARE_IMAGES(shown.copy(area), filled_image(area.size(), qRgb(10, 20, 30)));
}

void TestFilterPreview::dialogShowsTheLastValueAndOkRunsIt_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<double>("zoom");
    QTest::newRow("Morlelure, up") << "Morlelure" << 7 << false << 1.0;
    QTest::newRow("Morlelure, down, selection") << "Morlelure" << -30 << true << 1.0;
    QTest::newRow("Morlify, zoomed out") << "Morlify" << 20 << false << 1.0 / 1.5;
    QTest::newRow("Morlelate, selection") << "Morlelate" << -9 << true << 1.0;
}

// Many slider steps at once, each a new value for the preview, which ends on
// the last of them; OK then runs that value as a run without a preview does.
void TestFilterPreview::dialogShowsTheLastValueAndOkRunsIt()
{
    QFETCH(QString, entry);
    QFETCH(int, steps);
    QFETCH(bool, selection);
    QFETCH(double, zoom);
    QVERIFY(openDocument(noiseImage(800, 600, 9, false)));
    Canvas* canvas = window->canvas();
    const QImage before = canvas->image();
    const QRect selected = selection ? QRect(100, 80, 400, 300) : QRect();
    if (selection)
        select_rect(canvas, selected);
    if (zoom != 1.0)
        canvas->zoom(zoom);
    const SampleGrid grid = SampleGrid::forView(canvas->visibleImageRect(), canvas->zoomFactor());
    QVERIFY(zoom == 1.0 || grid.size().width() < grid.area.width());

    // The run without a preview, from the start of the random sequence that
    // the dialog's preview will see.
    const int start = entry == "Morlelure" ? 50 : entry == "Morlify" ? 25 : 16;
    const int chosen = start + steps;
    MorlelateFilter::generator().seed(5);
    const QImage expected = run(*newFilter(entry), before, chosen, selected);
    const QImage expectedPreview = grid.gather(expected);
    QVERIFY(!expectedPreview.isNull());

    MorlelateFilter::generator().seed(5);
    int sliderValue = 0;
    bool previewMatched = false;
    QRect shownArea;
    windowdriver::answerNext("ParameterDialog", [&](QWidget* dialog) {
        QSlider* s = slider(dialog);
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(s, steps > 0 ? Qt::Key_Right : Qt::Key_Left);
        sliderValue = s->value();
        previewMatched = QTest::qWaitFor([&] { return canvas->previewImage() == expectedPreview; }, 20000);
        if (previewMatched) {
            QTest::qWait(100);
            previewMatched = canvas->previewImage() == expectedPreview;
        }
        shownArea = canvas->previewRect();
        click(dialog, "OK");
    });
    windowdriver::menuAction(window, entry)->trigger();
    QCOMPARE(sliderValue, chosen);
    QVERIFY(previewMatched);
    QCOMPARE(shownArea, grid.area);
    QVERIFY(canvas->previewImage().isNull());
    QCOMPARE(canvas->undoCount(), 2);
    COMPARE_IMAGES(canvas->image(), expected);
}

// The mosaic, whose preview draws random numbers: after the cancel, "Last"
// draws the stamps a run without the preview would have drawn.
void TestFilterPreview::cancelLeavesWhatACancelWithoutPreviewLeaves()
{
    QVERIFY(openDocument(noiseImage(800, 600, 12, false)));
    Canvas* canvas = window->canvas();
    const QImage before = canvas->image();
    auto* mosaic = window->findChild<MorlelateFilter*>();
    QVERIFY(mosaic);

    MorlelateFilter::generator().seed(17);
    bool previewed = false;
    windowdriver::answerNext("ParameterDialog", [&](QWidget* dialog) {
        QTest::keyClick(slider(dialog), Qt::Key_PageDown);
        previewed = QTest::qWaitFor([&] { return !canvas->previewImage().isNull(); }, 20000);
        click(dialog, "Cancel");
    });
    windowdriver::menuAction(window, "Morlelate")->trigger();
    QVERIFY(previewed);
    QVERIFY(canvas->previewImage().isNull());
    QCOMPARE(canvas->undoCount(), 1);
    QCOMPARE(canvas->redoCount(), 0);
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(window->previousFilter(), static_cast<Filter*>(mosaic));

    windowdriver::press(window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(canvas->undoCount(), 2);
    MorlelateFilter::generator().seed(17);
    COMPARE_IMAGES(canvas->image(), run(MorlelateFilter(nullptr), before, 16, QRect()));
}

void TestFilterPreview::previewBoxIsRemembered()
{
    QVERIFY(openDocument(noiseImage(800, 600, 2, false)));
    Canvas* canvas = window->canvas();

    const auto openAndAnswer = [this](std::function<void(QWidget*)> answer) {
        windowdriver::answerNext("ParameterDialog", answer);
        windowdriver::menuAction(window, "Morlify")->trigger();
    };
    bool checkedAtFirst = false;
    bool previewedAtFirst = false;
    bool previewGone = false;
    openAndAnswer([&](QWidget* dialog) {
        QCheckBox* box = previewBox(dialog);
        QVERIFY(box);
        QCOMPARE(box->text(), QString("Preview"));
        checkedAtFirst = box->isChecked();
        previewedAtFirst = QTest::qWaitFor([&] { return !canvas->previewImage().isNull(); }, 20000);
        QTest::keyClick(box, Qt::Key_Space);
        previewGone = canvas->previewImage().isNull();
        click(dialog, "Cancel");
    });
    QVERIFY(checkedAtFirst);
    QVERIFY(previewedAtFirst);
    QVERIFY(previewGone);
    QCOMPARE(QSettings().value("filters/preview").toBool(), false);

    bool checkedAgain = true;
    bool previewedWhileOff = true;
    bool previewedWhenOn = false;
    openAndAnswer([&](QWidget* dialog) {
        QCheckBox* box = previewBox(dialog);
        checkedAgain = box->isChecked();
        QTest::keyClick(slider(dialog), Qt::Key_Right);
        QTest::qWait(200);
        previewedWhileOff = !canvas->previewImage().isNull();
        QTest::keyClick(box, Qt::Key_Space);
        previewedWhenOn = QTest::qWaitFor([&] { return !canvas->previewImage().isNull(); }, 20000);
        click(dialog, "Cancel");
    });
    QVERIFY(!checkedAgain);
    QVERIFY(!previewedWhileOff);
    QVERIFY(previewedWhenOn);
    QCOMPARE(QSettings().value("filters/preview").toBool(), true);
    QCOMPARE(canvas->undoCount(), 1);
}

// A zoom and scrolls while the settings are being chosen, each just after a
// computation started for the view before: the piece of the old view is
// taken off at once and never shown, and what comes is the run's result at
// the new view's samples.
void TestFilterPreview::previewFollowsTheViewAndNeverShowsAnOldOne()
{
    const QImage source = noiseImage(1600, 1200, 3, true);
    CanvasFixture f(QSize(400, 300), source);
    Canvas* canvas = f.canvas;
    MorlifyFilter filter(nullptr);
    const auto viewGrid = [canvas] { return SampleGrid::forView(canvas->visibleImageRect(), canvas->zoomFactor()); };
    int oldPieces = 0;
    FilterPreview preview(filter, canvas, {25}, true);
    connect(&preview, &FilterPreview::shown, this, [&] {
        if (canvas->previewRect() != viewGrid().area || canvas->previewImage().size() != viewGrid().size())
            ++oldPieces;
    });
    preview.waitUntilIdle();
    QCOMPARE(canvas->previewRect(), viewGrid().area);

    const std::function<void()> changes[] = {
        [canvas] { canvas->zoom(0.5); },
        [canvas] { canvas->translate(QPointF(37, 21)); },
        [canvas] { canvas->zoom(6.0); },
        [canvas] { canvas->translate(QPointF(-5, 3)); },
    };
    int value = 40;
    for (const auto& change : changes) {
        preview.setSettings({value});
        change();
        QVERIFY(canvas->previewImage().isNull());
        preview.waitUntilIdle();
        const SampleGrid grid = viewGrid();
        QCOMPARE(canvas->previewRect(), grid.area);
        COMPARE_IMAGES(canvas->previewImage(), grid.gather(run(filter, source, value, QRect())));
        value += 15;
    }
    QCOMPARE(oldPieces, 0);
}

QTEST_MAIN(TestFilterPreview)
#include "tst_filters_preview.moc"
