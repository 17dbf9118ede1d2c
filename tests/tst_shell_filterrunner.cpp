#include "canvas.h"
#include "colourreference.h"
#include "filter.h"
#include "filterrunner.h"
#include "filtertestutil.h"
#include "histogramview.h"
#include "registryfilter.h"
#include "samplegrid.h"
#include "testutil.h"
#include "tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <new>
#include <vector>

using namespace filtertest;

namespace {

// A filter of four parameters that fills the picture with one opaque colour:
// channel `Channel` (red, green, blue) at Amount * Gain (capped to 255),
// complemented when `Invert` is on. Records the settings of every run.
class TingeFilter : public Filter
{
public:
    explicit TingeFilter(bool previews, QObject* parent = nullptr)
        : Filter({"Tinge", "tinge",
                  {FilterParameter::integer("Amount", "amount", 0, 255, 40),
                   FilterParameter::yesNo("Invert", "invert", false),
                   FilterParameter::choice("Channel", "channel", {"Red", "Green", "Blue"}, 0),
                   FilterParameter::real("Gain", "gain", 0.0, 2.0, 1.0, 0.5)},
                  nullptr,
                  previews},
                 parent)
    {
    }

    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback&) const override
    {
        received.push_back(settings);
        if (failing)
            throw std::bad_alloc();
        return fill(source.size(), result, settings);
    }

    // The preview's samples, recording nothing: it runs on a pool thread.
    bool applySampled(const QImage&, const SampleGrid& grid, QImage& result,
                      const FilterSettings& settings) const override
    {
        return fill(grid.size(), result, settings);
    }

    mutable std::vector<FilterSettings> received;
    // The work then throws, as when its own tables cannot be had.
    bool failing = false;

private:
    static bool fill(const QSize& size, QImage& result, const FilterSettings& settings)
    {
        result = QImage(size, QImage::Format_ARGB32_Premultiplied);
        int level = std::min(255, int(settings.integer(0) * settings.real(3)));
        if (settings.isOn(1))
            level = 255 - level;
        const int channel = settings.choice(2);
        result.fill(qRgb(channel == 0 ? level : 0, channel == 1 ? level : 0, channel == 2 ? level : 0));
        return true;
    }
};

// Counts the low-memory messages a runner gives its window.
class CountingHost : public ToolHost
{
public:
    QColor drawColor() const override { return Qt::black; }
    void setDrawColor(const QColor&) override {}
    QColor secondColor() const override { return Qt::white; }
    void setSecondColor(const QColor&) override {}
    void setStatus(const QString&) override {}
    void showLowMemory() override { ++lowMemory; }
    void toolSettingChanged(const Tool*) override {}

    int lowMemory = 0;
};

// The values as text, each with its type, for comparisons that tell what differs.
QString text(const FilterSettings& settings)
{
    QStringList values;
    for (int i = 0; i < settings.count(); ++i)
        values << QString("%1 %2").arg(settings.value(i).typeName(), settings.value(i).toString());
    return values.join(", ");
}

QPushButton* button(QWidget* dialog, const QString& text)
{
    for (QPushButton* push : dialog->findChildren<QPushButton*>())
        if (push->text() == text)
            return push;
    return nullptr;
}

QCheckBox* checkBox(QWidget* dialog, const QString& text)
{
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text() == text)
            return box;
    return nullptr;
}

// Amount to its maximum, Invert on, Channel blue, Gain one step down: the
// settings {255, true, 2, 0.5}, a blue of 255 - 127.
const QRgb chosenColour = qRgb(0, 0, 128);

void choose_and_accept(QWidget* dialog)
{
    const QList<QSlider*> sliders = dialog->findChildren<QSlider*>();
    QTest::keyClick(sliders.at(0), Qt::Key_End);
    QTest::keyClick(checkBox(dialog, "Invert"), Qt::Key_Space);
    QTest::keyClick(dialog->findChild<QComboBox*>(), Qt::Key_End);
    QTest::keyClick(sliders.at(1), Qt::Key_Left);
    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
}

} // namespace

// The run protocol of the Filters menu for a filter of several parameters:
// what the dialog asks reaches the pixel work, is remembered for "Last", and
// the result is one undo step.
class TestFilterRunner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chosenSettingsReachTheWork_data();
    void chosenSettingsReachTheWork();
    void lastRepeatsTheAcceptedSettings();
    void repeatBeforeAnyDialogUsesTheDefaults();
    void failedWorkIsToldToTheWindow();
    void levelsShowsTheHistogramAndRemembersItsValues();

private:
    std::unique_ptr<QWidget> window;
    CountingHost host;
    // Owned by the window.
    FilterRunner* runner = nullptr;
    std::unique_ptr<Canvas> canvas;
    QImage source;
};

void TestFilterRunner::init()
{
    window = std::make_unique<QWidget>();
    host.lowMemory = 0;
    runner = new FilterRunner(window.get(), &host);
    source = noiseImage(90, 70, 4, false);
    canvas = std::make_unique<Canvas>(source);
    QVERIFY(canvas->init());
}

void TestFilterRunner::cleanup()
{
    canvas.reset();
    window.reset();
}

void TestFilterRunner::chosenSettingsReachTheWork_data()
{
    QTest::addColumn<bool>("previews");
    QTest::newRow("a filter that previews") << true;
    QTest::newRow("a filter that does not") << false;
}

void TestFilterRunner::chosenSettingsReachTheWork()
{
    QFETCH(bool, previews);
    TingeFilter filter(previews);
    QString title;
    bool previewBox = !previews;
    testutil::answerNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        previewBox = checkBox(dialog, "Preview") != nullptr;
        choose_and_accept(dialog);
    });
    runner->run(&filter, canvas.get());
    QCOMPARE(title, QString("Tinge"));
    QCOMPARE(previewBox, previews);
    QCOMPARE(filter.received.size(), size_t(1));
    QCOMPARE(text(filter.received.back()), text({255, true, 2, 0.5}));
    COMPARE_IMAGES(canvas->image(), filled(90, 70, chosenColour));
    QCOMPARE(canvas->undoCount(), 2);
    QCOMPARE(runner->lastFilter(), &filter);
    QCOMPARE(text(runner->settingsOf(&filter)), text({255, true, 2, 0.5}));
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), source);
}

// A later dialog starts at the accepted settings; cancelled, it keeps them,
// and "Last" runs them without asking.
void TestFilterRunner::lastRepeatsTheAcceptedSettings()
{
    TingeFilter filter(true);
    testutil::answerNextModal(choose_and_accept);
    runner->run(&filter, canvas.get());

    int startAmount = -1;
    testutil::answerNextModal([&startAmount](QWidget* dialog) {
        QSlider* amount = dialog->findChildren<QSlider*>().at(0);
        startAmount = amount->value();
        QTest::keyClick(amount, Qt::Key_Home);
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
    });
    runner->run(&filter, canvas.get());
    QCOMPARE(startAmount, 255);
    QCOMPARE(canvas->undoCount(), 2);

    canvas->image().fill(Qt::white);
    bool asked = false;
    testutil::answerNextModal([&asked](QWidget* modal) {
        asked = true;
        modal->close();
    }, 20);
    runner->repeatLast(canvas.get());
    QCoreApplication::processEvents();
    QVERIFY(!asked);
    QCOMPARE(filter.received.size(), size_t(2));
    QCOMPARE(text(filter.received.back()), text({255, true, 2, 0.5}));
    COMPARE_IMAGES(canvas->image(), filled(90, 70, chosenColour));
    QCOMPARE(canvas->undoCount(), 3);
}

void TestFilterRunner::repeatBeforeAnyDialogUsesTheDefaults()
{
    TingeFilter filter(true);
    runner->repeatLast(canvas.get());
    QVERIFY(filter.received.empty());
    QCOMPARE(canvas->undoCount(), 1);

    runner->repeat(&filter, canvas.get());
    QCOMPARE(filter.received.size(), size_t(1));
    QCOMPARE(text(filter.received.back()), text({40, false, 0, 1.0}));
    COMPARE_IMAGES(canvas->image(), filled(90, 70, qRgb(40, 0, 0)));
    QCOMPARE(runner->lastFilter(), &filter);
}

// Work that cannot have its memory: the window is told, the picture stays,
// the step taken before the work is kept.
void TestFilterRunner::failedWorkIsToldToTheWindow()
{
    TingeFilter filter(true);
    filter.failing = true;
    runner->repeat(&filter, canvas.get());
    QCOMPARE(filter.received.size(), size_t(1));
    QCOMPARE(host.lowMemory, 1);
    COMPARE_IMAGES(canvas->image(), source);
    QCOMPARE(canvas->undoCount(), 2);
}

// Levels from its dialog: the dialog shows the picture's histogram; the
// values chosen are applied, undone in one step, repeated by "Last" and where
// the next dialog starts.
void TestFilterRunner::levelsShowsTheHistogramAndRemembersItsValues()
{
    // An earlier test's watch for a dialog that must not come runs out first.
    for (int pass = 0; pass < 100; ++pass)
        QCoreApplication::processEvents();
    const std::unique_ptr<Filter> levels = registryFilter("levels");
    ChannelHistograms shown = {};
    bool histogramShown = false;
    testutil::answerNextModal([&](QWidget* dialog) {
        if (auto* view = dialog->findChild<HistogramView*>()) {
            histogramShown = true;
            shown = view->histograms();
        }
        const QList<QSlider*> sliders = dialog->findChildren<QSlider*>();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(sliders.at(0), Qt::Key_PageUp); // input black 40
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(sliders.at(2), Qt::Key_PageUp); // gamma 1.80
        QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    });
    runner->run(levels.get(), canvas.get());
    QVERIFY(histogramShown);
    ChannelHistograms counted = {};
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = pixelAt(source, x, y);
            ++counted[0][size_t(qRed(p))];
            ++counted[1][size_t(qGreen(p))];
            ++counted[2][size_t(qBlue(p))];
        }
    QVERIFY(shown == counted);

    const QImage expected = colourreference::perChannel(
        source, [](double v) { return colourreference::levels(v, 40, 255, 1.8, 0, 255); });
    Difference difference = largestDifference(canvas->image(), expected);
    QVERIFY2(difference.levels <= 1, qPrintable(difference.text()));
    QCOMPARE(canvas->undoCount(), 2);
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), source);

    runner->repeatLast(canvas.get());
    difference = largestDifference(canvas->image(), expected);
    QVERIFY2(difference.levels <= 1, qPrintable(difference.text()));

    int startBlack = -1;
    double startGamma = 0;
    testutil::answerNextModal([&](QWidget* dialog) {
        startBlack = dialog->findChildren<QSpinBox*>().at(0)->value();
        startGamma = dialog->findChild<QDoubleSpinBox*>()->value();
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
    });
    runner->run(levels.get(), canvas.get());
    QCOMPARE(startBlack, 40);
    QCOMPARE(startGamma, 1.8);
}

QTEST_MAIN(TestFilterRunner)
#include "tst_shell_filterrunner.moc"
