#include "canvas.h"
#include "blendoverinplace.h"
#include "canvasfixture.h"
#include "document.h"
#include "history.h"
#include "mainwindow.h"
#include "memorypool.h"
#include "selectrect.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QAction>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QThread>
#include <QtTest>

#include <memory>
#include <random>
#include <vector>

// The tiled undo history: every state of a random session of real strokes,
// words, filters under random selections, Image commands (which change the
// picture's size), layer commands, undos and redos against a model that keeps
// each state's layers whole; steps that change the picture's size; what a
// step holds, steps kept as their change; the memory pool; the saved point
// across tiled steps.

namespace {

// Not a multiple of the tile edge either way, so that edge tiles are partial.
const QSize pictureSize(520, 390);

QImage start_picture()
{
    QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qPremultiply(qRgba(x % 256, y % 256, (x * y) % 256, x < 100 && y < 80 ? 140 : 255));
    }
    return image;
}

// The pixels of every layer, bottom first, each a copy of its own.
using LayerPixels = std::vector<QImage>;

LayerPixels layer_pixels(const Document& document)
{
    LayerPixels pixels;
    for (const Layer& layer : document.layers())
        pixels.push_back(layer.image.copy());
    return pixels;
}

// The history as the user sees it, kept as whole pictures of every layer:
// the states from the oldest undoable one to the newest redoable one, and the
// current one.
struct HistoryModel
{
    explicit HistoryModel(const LayerPixels& start)
        : states{start, start} // the first step saves the picture as opened
        , current(1)
    {
    }

    void edit(const LayerPixels& after)
    {
        states.resize(size_t(current) + 1);
        states.push_back(after);
        ++current;
        while (current > 20) {
            states.erase(states.begin());
            --current;
        }
    }
    // The canvas dropped its oldest steps (the budget): so does the model.
    void keepUndoable(int count)
    {
        while (current > count) {
            states.erase(states.begin());
            --current;
        }
    }
    void undo() { current = std::max(current - 1, 0); }
    void redo() { current = std::min(current + 1, int(states.size()) - 1); }
    const LayerPixels& now() const { return states[size_t(current)]; }
    int undoCount() const { return current; }
    int redoCount() const { return int(states.size()) - 1 - current; }

    std::vector<LayerPixels> states;
    int current;
};

// One random session through the main window's keys, menus and mouse events.
class Session
{
public:
    Session(MainWindow* window, quint32 seed)
        : window(window)
        , canvas(window->canvas())
        , random(seed)
        , model(layer_pixels(*canvas->document()))
    {
    }

    // Runs `steps` random operations, checking the canvas against the model
    // after each; stops at the first difference.
    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            const QString name = operate();
            done << name;
            QVERIFY2(!name.startsWith("no "), qPrintable(name));
            const QString where = QString("step %1 (%2, after %3)").arg(step).arg(name).arg(done.mid(std::max<qsizetype>(0, done.size() - 8)).join(", "));
            QVERIFY2(canvas->undoCount() <= model.undoCount(), qPrintable(where));
            // The model follows the steps the canvas dropped, so the budget
            // that made them go is checked here: with no redo step (each
            // step then holds the side it was made with), the steps hold no
            // more than the budget unless only the newest is left.
            QVERIFY2(canvas->redoCount() > 0 || canvas->undoCount() <= 1
                         || canvas->historyBytes() <= History::budget(),
                     qPrintable(QString("%1: %2 bytes in %3 steps, budget %4")
                                    .arg(where).arg(canvas->historyBytes()).arg(canvas->undoCount())
                                    .arg(History::budget())));
            model.keepUndoable(canvas->undoCount());
            QVERIFY2(canvas->undoCount() == model.undoCount() && canvas->redoCount() == model.redoCount(),
                     qPrintable(QString("%1: history %2 / %3, model %4 / %5")
                                    .arg(where).arg(canvas->undoCount()).arg(canvas->redoCount())
                                    .arg(model.undoCount()).arg(model.redoCount())));
            const LayerPixels& expected = model.now();
            const QList<Layer>& layers = canvas->document()->layers();
            QVERIFY2(layers.size() == qsizetype(expected.size()),
                     qPrintable(QString("%1: %2 layers, model %3").arg(where).arg(layers.size()).arg(expected.size())));
            for (size_t i = 0; i < expected.size(); ++i) {
                const QString difference = testutil::imageDifference(layers[qsizetype(i)].image, expected[i]);
                QVERIFY2(difference.isEmpty(), qPrintable(QString("%1: layer %2: %3").arg(where).arg(i).arg(difference)));
            }
            maxLayers = std::max(maxLayers, int(layers.size()));
        }
    }

    // How many operations changed the picture's size.
    int sizeChanges() const { return resized; }
    // The most layers the picture had.
    int mostLayers() const { return maxLayers; }
    // How many inversions of the whole active layer were made.
    int wholeInversions() const { return inversions; }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    QPoint anywhere()
    {
        // Now and then a little outside the picture.
        const QSize size = canvas->image().size();
        return QPoint(below(size.width() + 80) - 40, below(size.height() + 80) - 40);
    }
    QPoint widgetPos(const QPoint& imagePos) const { return canvas->imageToWidget(imagePos).toPoint(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { windowdriver::press(window, k, modifiers); }
    void mouse(QEvent::Type type, const QPoint& imagePos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        send_mouse(canvas, type, widgetPos(imagePos), button, buttons);
    }
    void edited() { model.edit(layer_pixels(*canvas->document())); stepOpen = true; }

    // A press, some moves and a release; without a press the stroke starts
    // at its first move.
    void drag(const QPoint& from, int moves, bool pressed)
    {
        QPoint at = from;
        if (pressed)
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (int i = 0; i < moves; ++i) {
            at += QPoint(below(81) - 40, below(81) - 40);
            mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    void resizeTool()
    {
        for (int i = below(4); i > 0; --i)
            key(below(2) ? Qt::Key_BracketRight : Qt::Key_BracketLeft);
        if (below(3) == 0)
            key(Qt::Key(Qt::Key_0 + below(10)));
    }

    QString stroke()
    {
        key(Qt::Key_B);
        resizeTool();
        // A stroke that starts without a press is one step of its own only
        // where no step is open to take it; elsewhere the rules differ, so
        // the session keeps to that case.
        const bool pressed = stepOpen || below(3) > 0;
        drag(anywhere(), pressed ? below(8) : 1 + below(7), pressed);
        edited();
        return pressed ? "stroke" : "stroke without press";
    }

    QString word()
    {
        key(Qt::Key_T);
        resizeTool();
        const QPoint at = anywhere();
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        edited();
        return "word";
    }

    QString filter()
    {
        static const char* const names[] = {"Morlert", "Morlonimate", "Morlify", "Morlelate", "Morlelure"};
        const char* name = names[below(5)];
        QAction* action = windowdriver::menuAction(window, name);
        if (!action)
            return QString("no %1 entry").arg(name);
        const bool asks = QByteArray(name) == "Morlify" || QByteArray(name) == "Morlelate"
            || QByteArray(name) == "Morlelure";
        const bool cancelled = asks && below(5) == 0;
        if (asks)
            windowdriver::answerNext("ParameterDialog", [cancelled](QWidget* modal) {
                if (cancelled)
                    static_cast<QDialog*>(modal)->reject();
                else
                    static_cast<QDialog*>(modal)->accept();
            });
        action->trigger();
        if (!cancelled)
            edited();
        return QString(name) + (cancelled ? " cancelled" : "");
    }

    // Commands that turn the picture or change its size: steps that keep
    // the old picture whole.
    QString imageCommand()
    {
        static const char* const names[] = {"Rotate 90\u00b0 Clockwise", "Rotate 90\u00b0 Counter-clockwise",
                                            "Rotate 180\u00b0", "Flip Horizontal", "Flip Vertical",
                                            "Crop to Selection"};
        const QString name = QString::fromUtf8(names[below(6)]);
        QAction* action = windowdriver::menuAction(window, name);
        if (!action)
            return "no " + name + " entry";
        const bool enabled = action->isEnabled(); // Crop needs a selection
        const QSize before = canvas->image().size();
        action->trigger();
        if (enabled)
            edited();
        if (canvas->image().size() != before)
            ++resized;
        return name + (enabled ? "" : " (disabled)");
    }

    // Ctrl+I, often on the whole layer: a step kept as its change.
    QString invert()
    {
        if (canvas->document()->isMaskEmpty())
            ++inversions;
        key(Qt::Key_I, Qt::ControlModifier);
        edited();
        return "invert";
    }

    // Layer commands, at most four layers, and a change of the active layer
    // (no step, but it closes the open one).
    QString layerCommand()
    {
        Document* document = canvas->document();
        if (below(4) == 0) {
            document->setActiveLayer(below(document->layerCount()));
            stepOpen = false;
            return QString("layer %1 active").arg(document->activeLayer());
        }
        static const char* const names[] = {"Add New Layer", "Duplicate Layer", "Delete Layer", "Merge Layer Down",
                                            "Move Layer Up", "Move Layer Down"};
        // With four layers, none is added.
        const bool full = document->layerCount() >= 4;
        const QString name = QString::fromUtf8(full ? names[2 + below(4)] : names[below(6)]);
        QAction* action = windowdriver::menuAction(window, name);
        if (!action)
            return "no " + name + " entry";
        const bool enabled = action->isEnabled();
        action->trigger();
        if (enabled)
            edited();
        return name + (enabled ? "" : " (disabled)");
    }

    QString select()
    {
        switch (below(6)) {
        case 0: key(Qt::Key_A, Qt::ControlModifier); return "select all";
        case 1: key(Qt::Key_D, Qt::ControlModifier); return "clear selection";
        case 2: key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); return "invert selection";
        case 3: key(Qt::Key_L); drag(anywhere(), 2 + below(5), true); return "lasso";
        case 4:
            key(Qt::Key_W);
        {
            const QPoint at = anywhere();
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            return "wand";
        }
        default: key(Qt::Key_M); drag(anywhere(), 1 + below(3), true); return "marquee";
        }
    }

    QString operate()
    {
        const int kind = below(24);
        if (kind < 6)
            return stroke();
        if (kind < 8)
            return word();
        if (kind < 10)
            return filter();
        if (kind < 12)
            return select();
        if (kind < 14)
            return imageCommand();
        if (kind < 16)
            return invert();
        if (kind < 18)
            return layerCommand();
        stepOpen = false;
        if (kind < 21) {
            key(Qt::Key_Z, Qt::ControlModifier);
            model.undo();
            return "undo";
        }
        key(Qt::Key_R, Qt::ControlModifier);
        model.redo();
        return "redo";
    }

    MainWindow* window;
    Canvas* canvas;
    QStringList done;
    std::mt19937 random;
    HistoryModel model;
    int resized = 0;
    int maxLayers = 1;
    int inversions = 0;
    // Whether the newest step may still take declarations (none after undo,
    // redo or the start).
    bool stepOpen = false;
};

// A tile-sized edit as the painting tools make it: declared, then written.
void fill_declared(Canvas& canvas, const QRect& rect, quint32 pixel, bool newStep)
{
    QVERIFY(newStep ? canvas.undoSnapshot(rect) : canvas.aboutToChange(rect));
    QPainter painter(&canvas.image());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect, QColor::fromRgba(pixel));
}

} // namespace

class TestTiledHistory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void randomSessionMatchesWholeCopies_data();
    void randomSessionMatchesWholeCopies();
    void sizeChangeRoundTrips();
    void dabStepHoldsItsTiles();
    void blendMatchesThePainter();
    void wholeResultIsTakenNotCopied_data();
    void wholeResultIsTakenNotCopied();
    void poolRecyclesAndReturnsOnClose();
    void closeUnmapsSpareInPreparation();
    void wholeCommandsFindTheirMemoryReady();
    void exactStepsKeepNoPixels();
    void savedPointAcrossTiledSteps();
};

void TestTiledHistory::cleanup()
{
    Canvas::setHistoryBudget(-1);
}

void TestTiledHistory::randomSessionMatchesWholeCopies_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qint64>("budget");
    QTest::newRow("default budget, seed 1") << 1u << qint64(-1);
    QTest::newRow("default budget, seed 2") << 2u << qint64(-1);
    // About three whole pictures: whole steps push out older ones, and
    // strokes that grow past it drop steps while they paint.
    QTest::newRow("small budget, seed 3") << 3u << qint64(pictureSize.width()) * pictureSize.height() * 4 * 3;
}

void TestTiledHistory::randomSessionMatchesWholeCopies()
{
    QFETCH(quint32, seed);
    QFETCH(qint64, budget);
    Canvas::setHistoryBudget(budget);
    WindowFixture fixture(WindowFixture::Empty, QSize(900, 640));
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    window->setCanvas(new Canvas(start_picture()));
    QTest::qWait(20); // the view reset that follows a new canvas
    window->setDrawColor(QColor(30, 160, 220, 200));
    Session session(window, seed);
    session.run(300);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(session.sizeChanges() > 0, "no step changed the picture's size");
    QVERIFY2(session.mostLayers() > 1, "no step added a layer");
    QVERIFY2(session.wholeInversions() > 3, "few inversions of a whole layer");
}

// A step that changes the size keeps the old picture whole; tiled steps on
// either side of it keep their own size.
void TestTiledHistory::sizeChangeRoundTrips()
{
    Canvas canvas(start_picture());
    QVERIFY(canvas.init());
    select_rect(&canvas, QRect(10, 10, 50, 50));
    std::vector<QImage> states{canvas.image().copy()};

    fill_declared(canvas, QRect(60, 70, 100, 30), 0xff0000ff, true);
    states.push_back(canvas.image().copy());
    QVERIFY(canvas.replaceImage(filled_image(QSize(700, 300), 0xff00ff00)));
    QCOMPARE(canvas.historyBytes(), MemoryPool::tileBytes * 3 + qint64(pictureSize.width()) * pictureSize.height() * 4);
    QCOMPARE(canvas.image().size(), QSize(700, 300));
    QCOMPARE(canvas.mask().size(), QSize(700, 300));
    QVERIFY(canvas.isMaskEmpty());
    states.push_back(canvas.image().copy());
    fill_declared(canvas, QRect(600, 250, 100, 50), 0xffff0000, true);
    fill_declared(canvas, QRect(0, 0, 10, 10), 0xffff00ff, false);
    states.push_back(canvas.image().copy());
    QCOMPARE(canvas.undoCount(), 4);

    for (int i = int(states.size()) - 2; i >= 0; --i) {
        canvas.undo();
        COMPARE_IMAGES(canvas.image(), states[size_t(i)]);
        QCOMPARE(canvas.mask().size(), states[size_t(i)].size());
    }
    for (size_t i = 1; i < states.size(); ++i) {
        canvas.redo();
        COMPARE_IMAGES(canvas.image(), states[i]);
        QCOMPARE(canvas.mask().size(), states[i].size());
    }
}

// A dab on a large picture: the step holds the few tiles it touched, and
// undo and redo bring back exactly the two sides.
void TestTiledHistory::dabStepHoldsItsTiles()
{
    CanvasFixture f(QSize(400, 300), filled_image(QSize(4000, 3000), 0xff808080));
    const QImage before = f.canvas->image().copy();
    QCOMPARE(f.canvas->historyBytes(), 0);
    fill_declared(*f.canvas, QRect(1024, 1024, 30, 30), 0xff112233, true);
    QCOMPARE(f.canvas->historyBytes(), MemoryPool::tileBytes); // one 64 x 64 tile
    fill_declared(*f.canvas, QRect(1040, 1040, 60, 60), 0xff445566, false); // three more
    QCOMPARE(f.canvas->historyBytes(), 4 * MemoryPool::tileBytes);
    const QImage after = f.canvas->image().copy();
    f.canvas->undo();
    COMPARE_IMAGES(f.canvas->image(), before);
    f.canvas->redo();
    COMPARE_IMAGES(f.canvas->image(), after);
    QCOMPARE(f.canvas->historyBytes(), 4 * MemoryPool::tileBytes);
}

// Premultiplied pixels of every kind (transparent, opaque, in between), in
// rows whose length is no multiple of any vector width; with `opaqueRuns`,
// every other run of 13 pixels is opaque.
QImage random_premultiplied(const QSize& size, quint32 seed, bool opaqueRuns = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 kind = opaqueRuns && (x / 13) % 2 == 0 ? 1 : random() % 4;
            const quint32 alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            quint32 pixel = alpha;
            for (int c = 0; c < 3; ++c)
                pixel = pixel << 8 | (alpha ? quint32(random() % (alpha + 1)) : 0u);
            row[x] = pixel;
        }
    }
    return image;
}

void TestTiledHistory::blendMatchesThePainter()
{
    const QSize size(203, 37);
    const QImage bottom = random_premultiplied(size, 11);
    QImage top = random_premultiplied(size, 12, true);
    QImage expected = bottom.copy();
    QPainter painter(&expected);
    painter.drawImage(0, 0, top);
    painter.end();
    blend_over_in_place(top, bottom);
    COMPARE_IMAGES(top, expected);
}

// A filter whose edit covers the whole picture (nothing or everything
// selected) hands its result over: the step keeps the old picture's own
// pixels, and the result's are the image's now. Under a smaller selection
// the result is painted in place.
void TestTiledHistory::wholeResultIsTakenNotCopied_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("nothing selected") << "none";
    QTest::newRow("everything selected") << "all";
    QTest::newRow("a rectangle selected") << "rect";
}

void TestTiledHistory::wholeResultIsTakenNotCopied()
{
    QFETCH(QString, selection);
    Canvas canvas(start_picture());
    QVERIFY(canvas.init());
    const QRect rect(70, 50, 200, 100);
    if (selection == "all") {
        canvas.mask().fill(Qt::color1);
        canvas.updateMaskStuff();
    } else if (selection == "rect") {
        select_rect(&canvas, rect);
    }
    const uchar* oldPixels = canvas.image().constBits();
    const QImage before = canvas.image().copy();
    QVERIFY(canvas.undoSnapshot(canvas.selectionBounds()));
    QImage result = MemoryPool::instance().takeImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
    result.fill(0x80402010); // translucent: blended over the old picture
    const uchar* resultPixels = result.constBits();
    QVERIFY(canvas.applyImageWithMask(std::move(result)));
    QCOMPARE(canvas.image().constBits(), selection == "rect" ? oldPixels : resultPixels);
    QImage expected = before.copy();
    QPainter painter(&expected);
    if (selection == "rect")
        painter.setClipRect(rect);
    painter.drawImage(0, 0, filled_image(pictureSize, 0x80402010));
    painter.end();
    COMPARE_IMAGES(canvas.image(), expected);
    canvas.undo();
    QCOMPARE(canvas.image().constBits(), oldPixels);
    COMPARE_IMAGES(canvas.image(), before);
}

// Filter commands once the history is full map no new memory; closing the
// document gives all of it back to the system.
void TestTiledHistory::poolRecyclesAndReturnsOnClose()
{
    MemoryPool::instance().release();
    WindowFixture fixture(WindowFixture::Empty, QSize(800, 600));
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    window->setCanvas(new Canvas(filled_image(QSize(1000, 800), 0xff336699)));
    QTest::qWait(20);
    Canvas* canvas = window->canvas();
    std::vector<qint64> mapped;
    for (int i = 0; i < 26; ++i) {
        windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
        mapped.push_back(MemoryPool::instance().mappedBytes());
    }
    QCOMPARE(canvas->undoCount(), 20);
    QCOMPARE(mapped[25], mapped[22]);
    QVERIFY(mapped[25] > 0);
    canvas->setChanged(false);
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->canvas());
    QCOMPARE(MemoryPool::instance().mappedBytes(), 0);
}

// A whole step of a filling history has a spare picture prepared on worker
// threads; a document closed at once still leaves nothing mapped, the spare
// in preparation included.
void TestTiledHistory::closeUnmapsSpareInPreparation()
{
    MemoryPool::instance().release();
    for (int i = 0; i < 5; ++i) {
        auto canvas = std::make_unique<Canvas>(filled_image(QSize(2000, 1500), 0xff336699));
        QVERIFY(canvas->undoSnapshot());
        QVERIFY(canvas->undoSnapshot());
        canvas.reset();
        QCOMPARE(MemoryPool::instance().mappedBytes(), 0);
        // A spare whose preparation was under way at the close stays unmapped
        // once that preparation would have ended.
        QThread::msleep(100);
        QCOMPARE(MemoryPool::instance().mappedBytes(), 0);
    }
}

// Whole-picture commands find their result's memory mapped before they ask,
// from the first command after the picture opens, while the history fills
// (the step that drops the empty first one too) and once it is full: no
// memory is mapped on a command's path.
void TestTiledHistory::wholeCommandsFindTheirMemoryReady()
{
    MemoryPool& pool = MemoryPool::instance();
    pool.release();
    const QSize size(512, 384);
    Document document(filled_image(size, 0xff336699));
    document.start();
    for (int command = 1; command <= History::maxSnapshots + 3; ++command) {
        DocumentEdit edit = document.edit(QRect());
        const qint64 mapped = pool.mappedBytes();
        QImage result = pool.takeImage(size, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!result.isNull());
        QVERIFY2(pool.mappedBytes() == mapped, qPrintable(QString("command %1").arg(command)));
        result.fill(0xff000000u | quint32(command));
        QVERIFY(edit.applyResult(std::move(result)));
        edit.end();
    }
    QCOMPARE(document.undoCount(), History::maxSnapshots);
}

// Inversions of the whole picture, turns and mirrors keep their change, not
// pixels: the history holds no pixel memory however many there are, each
// command's result takes the buffer the one before gave back, so no memory is
// mapped from the second command on, and undo and redo (the inversion in
// place, a turn into a buffer given back) map none either and bring back
// every state.
void TestTiledHistory::exactStepsKeepNoPixels()
{
    MemoryPool& pool = MemoryPool::instance();
    pool.release();
    WindowFixture fixture(WindowFixture::Empty, QSize(800, 600));
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    window->setCanvas(new Canvas(start_picture()));
    QTest::qWait(20);
    Canvas* canvas = window->canvas();
    const QString turns[] = {QString::fromUtf8("Rotate 90\u00b0 Clockwise"), QString::fromUtf8("Flip Horizontal"),
                             QString::fromUtf8("Rotate 180\u00b0"), QString::fromUtf8("Flip Vertical"),
                             QString::fromUtf8("Rotate 90\u00b0 Counter-clockwise")};
    std::vector<QImage> states{canvas->image().copy()};
    qint64 mapped = 0;
    for (int command = 1; command <= 24; ++command) {
        const QString name = command % 4 == 0 ? turns[(command / 4) % 5] : QString("invert");
        if (command % 4 == 0) {
            QAction* action = windowdriver::menuAction(window, name);
            QVERIFY(action);
            action->trigger();
        } else {
            windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
        }
        const QString where = QString("command %1 (%2)").arg(command).arg(name);
        QVERIFY2(canvas->historyBytes() == 0, qPrintable(where));
        if (command == 2)
            mapped = pool.mappedBytes();
        QVERIFY2(command < 2 || pool.mappedBytes() == mapped, qPrintable(where));
        states.push_back(canvas->image().copy());
    }
    QCOMPARE(canvas->undoCount(), History::maxSnapshots);
    for (int undone = 1; undone <= History::maxSnapshots; ++undone) {
        windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
        COMPARE_IMAGES(canvas->image(), states[states.size() - 1 - size_t(undone)]);
        QCOMPARE(pool.mappedBytes(), mapped);
    }
    for (int redone = History::maxSnapshots - 1; redone >= 0; --redone) {
        windowdriver::press(window, Qt::Key_R, Qt::ControlModifier);
        COMPARE_IMAGES(canvas->image(), states[states.size() - 1 - size_t(redone)]);
        QCOMPARE(pool.mappedBytes(), mapped);
    }
}

// The title and the close prompt follow the saved picture through tiled
// steps, undo, redo, new edits and steps the limit drops.
void TestTiledHistory::savedPointAcrossTiledSteps()
{
    WindowFixture fixture(WindowFixture::NewDocument, QSize(800, 600));
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    Canvas* canvas = window->canvas();
    windowdriver::press(window, Qt::Key_B);
    const QPoint centre = canvas->rect().center();
    auto stroke = [&](int n) {
        send_mouse(canvas, QEvent::MouseButtonPress, centre + QPoint(n, 0), Qt::LeftButton, Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseMove, centre + QPoint(n, 20), Qt::NoButton, Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseButtonRelease, centre + QPoint(n, 20), Qt::LeftButton, Qt::NoButton);
    };
    auto key = [&](Qt::Key k) { windowdriver::press(window, k, Qt::ControlModifier); };

    stroke(0);
    windowdriver::answerFileDialog(fixture.filePath("saved.png"));
    key(Qt::Key_S);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png"));
    stroke(10);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png*"));
    key(Qt::Key_Z);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png"));
    key(Qt::Key_Z);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png*"));
    key(Qt::Key_R);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png"));

    // Twenty strokes on: the saved picture is still the oldest state.
    for (int n = 0; n < 19; ++n)
        stroke(2 * n);
    for (int n = 0; n < 19; ++n)
        key(Qt::Key_Z);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png"));
    for (int n = 0; n < 19; ++n)
        key(Qt::Key_R);
    // Two more drop it (the first pushes out the state before it): no undo
    // reaches it, and closing asks.
    stroke(50);
    stroke(60);
    for (int n = 0; n < 20; ++n)
        key(Qt::Key_Z);
    QCOMPARE(canvas->undoCount(), 0);
    QCOMPARE(windowdriver::shownTitle(window), QString("saved.png*"));
    windowdriver::Seen seen;
    windowdriver::answerMessageBox(QMessageBox::Cancel, &seen);
    key(Qt::Key_W);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QString("Save changes to saved.png?"));
    QCOMPARE(window->canvas(), canvas);
}

QTEST_MAIN(TestTiledHistory)
#include "tst_canvas_tiles.moc"
