#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "robustness.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QSlider>
#include <QtTest>

#include <deque>
#include <optional>
#include <random>
#include <vector>

// A few thousand random operations through the main window's shortcuts and
// real mouse and key events, checked after every one against a small model:
// the model keeps its own undo and redo lists of images (an edit makes the
// canvas image the new state; undo and redo are predicted from the lists),
// the selection where it can be predicted (Select All, Clear Selection,
// Invert Selection, and no change from anything but a selection tool), and
// the tool stack with the pointer shapes its top tool keeps pushed.
//
// The sequence is seeded: PINTAMO_SEED overrides the default seed, and a
// failure reports the seed and the step so that it can be replayed.

namespace {

const int stepCount = 3000;
const quint32 defaultSeed = 20261218;
const int historyLimit = 20;

// A picture with flat regions for the wand, some translucency, and noise.
QImage start_image()
{
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(qPremultiply(qRgba(40, 160, 90, 255)));
    quint32 state = 99;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            if (x >= 20 && x < 70 && y >= 10 && y < 60)
                line[x] = qPremultiply(qRgba(200, 40, 40, 128));
            else if (x >= 100 && y >= 70)
                line[x] = qPremultiply(qRgba(state >> 24, (state >> 16) & 0xff, (state >> 8) & 0xff, 255));
        }
    }
    return image;
}

// What the model expects of the top of the tool stack.
enum class Top { None, Move, Brush, Text, Eyedropper, Marquee, Lasso, Wand, Scroll };

struct ToolKey
{
    Qt::Key key;
    const char* name;
    Top top;
};

const ToolKey toolKeys[] = {
    {Qt::Key_V, "move", Top::Move},         {Qt::Key_B, "brush", Top::Brush},
    {Qt::Key_T, "text", Top::Text},         {Qt::Key_I, "eyedropper", Top::Eyedropper},
    {Qt::Key_M, "marquee", Top::Marquee},   {Qt::Key_L, "lasso", Top::Lasso},
    {Qt::Key_W, "wand", Top::Wand},
};

const char* top_name(Top top)
{
    if (top == Top::None)
        return "no tool";
    if (top == Top::Scroll)
        return "Scroll";
    for (const ToolKey& t : toolKeys)
        if (t.top == top)
            return t.name;
    return "?";
}

// The history and selection the program should have.
struct Model
{
    QImage current;
    std::vector<QImage> undo;
    std::vector<QImage> redo;
    std::vector<uchar> mask;
    std::vector<Top> tools; // bottom to top
    const char* lastFilter = nullptr;

    Top top() const { return tools.empty() ? Top::None : tools.back(); }

    // An edit recorded the image before it as a snapshot and made `after` current.
    void edited(const QImage& after)
    {
        while (undo.size() > size_t(historyLimit - 1))
            undo.erase(undo.begin());
        redo.clear();
        undo.push_back(current);
        current = after.copy();
    }

    void stepBack()
    {
        if (undo.empty())
            return;
        redo.push_back(current);
        current = undo.back();
        undo.pop_back();
    }

    void stepForward()
    {
        if (redo.empty())
            return;
        undo.push_back(current);
        current = redo.back();
        redo.pop_back();
    }
};

} // namespace

class TestRandomOps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomSequence();

private:
    // One random operation, applied to the program and the model. Returns
    // its description; `edits` is set when it changed the image with one undo
    // step. `recorded` is set when it may have changed the image and has
    // brought the model's history up to date itself.
    QString randomStep(bool* edits, bool* recorded);
    // `painted`: the step may have changed the image, inside the selection only.
    QString check(bool painted, const QImage& before) const;

    quint32 below(quint32 n) { return quint32(rng() % n); }
    bool chance(int percent) { return int(below(100)) < percent; }
    QPoint randomPoint();
    Qt::KeyboardModifiers randomModifiers();
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        windowdriver::press(window, key, modifiers);
    }
    void mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        send_mouse(canvas, type, pos, Qt::LeftButton, buttons, modifiers);
    }
    QString mouseOperation(bool* edits);
    QString interruptedDrag(bool* recorded);
    QString toggleSpace();
    void moveAlong(QPoint* at, int moves, Qt::KeyboardModifiers modifiers);
    QString filterFromMenu(bool* edits);

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    Canvas* canvas = nullptr;
    Model model;
    std::mt19937 rng;
    bool spaceHeld = false;
    int zoomLevel = 0;
};

void TestRandomOps::initTestCase()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestRandomOps::cleanupTestCase()
{
    fixture.reset();
}

QPoint TestRandomOps::randomPoint()
{
    // Mostly over the image and its surroundings, sometimes anywhere on the canvas.
    if (chance(15))
        return QPoint(int(below(quint32(canvas->width()))), int(below(quint32(canvas->height()))));
    const QRect shown = canvas->inverseView().adjusted(-20, -20, 20, 20);
    const int x = shown.left() + int(below(quint32(std::max(shown.width(), 1))));
    const int y = shown.top() + int(below(quint32(std::max(shown.height(), 1))));
    return QPoint(qBound(-5000, x, 5000), qBound(-5000, y, 5000));
}

Qt::KeyboardModifiers TestRandomOps::randomModifiers()
{
    switch (below(6)) {
    case 0:
        return Qt::ShiftModifier;
    case 1:
        return Qt::AltModifier;
    case 2:
        return Qt::ShiftModifier | Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

// A click or a drag with the left button; what it does depends on the tool
// on top: painting tools edit (one snapshot per press), selection tools
// change the mask, the scroll tool pans, the others change nothing the
// model follows.
QString TestRandomOps::mouseOperation(bool* edits)
{
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    const QPoint start = randomPoint();
    const int moves = chance(40) ? 0 : 1 + int(below(12));
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, modifiers);
    QPoint at = start;
    moveAlong(&at, moves, modifiers);
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);

    const Top top = model.top();
    if (top == Top::Brush || top == Top::Text) {
        *edits = true;
    } else if (top == Top::Marquee || top == Top::Lasso || top == Top::Wand) {
        model.mask = robustness::maskBits(canvas->mask());
    }
    return QString("%1 with %2 from (%3, %4), %5 moves, modifiers 0x%6")
        .arg(moves ? "drag" : "click", top_name(top))
        .arg(start.x()).arg(start.y()).arg(moves).arg(int(modifiers), 0, 16);
}

void TestRandomOps::moveAlong(QPoint* at, int moves, Qt::KeyboardModifiers modifiers)
{
    for (int i = 0; i < moves; ++i) {
        *at = chance(30) ? randomPoint() : *at + QPoint(int(below(41)) - 20, int(below(41)) - 20);
        mouse(QEvent::MouseMove, *at, Qt::LeftButton, modifiers);
    }
}

QString TestRandomOps::toggleSpace()
{
    if (!spaceHeld) {
        QTest::keyPress(window, Qt::Key_Space);
        model.tools.push_back(Top::Scroll);
    } else {
        QTest::keyRelease(window, Qt::Key_Space);
        if (model.top() == Top::Scroll)
            model.tools.pop_back();
    }
    spaceHeld = !spaceHeld;
    return spaceHeld ? "space down" : "space up";
}

// A drag during which the space bar goes down or up (once or twice), so the
// press, the moves and the release reach different tools. The press on a
// painting tool is one undo step; every time the brush comes back on top and
// paints with the button still held, it begins a stroke of its own.
QString TestRandomOps::interruptedDrag(bool* recorded)
{
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    const QPoint start = randomPoint();
    const Top pressed = model.top();
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, modifiers);
    QPoint at = start;
    moveAlong(&at, int(below(4)), modifiers);
    if (pressed == Top::Brush || pressed == Top::Text)
        model.edited(canvas->image());
    // The brush's stroke lasts while the brush stays on top.
    bool stroke = pressed == Top::Brush;
    const int toggles = 1 + int(below(2));
    bool resumed = false;
    for (int t = 0; t < toggles; ++t) {
        const Top before = model.top();
        toggleSpace();
        stroke = stroke && model.top() == before;
        const int moves = int(below(5));
        moveAlong(&at, moves, modifiers);
        if (moves == 0 || model.top() != Top::Brush)
            continue;
        if (stroke) {
            model.current = canvas->image().copy();
        } else {
            model.edited(canvas->image());
            stroke = resumed = true;
        }
    }
    const Top released = model.top();
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);

    *recorded = true;
    const auto selects = [](Top top) { return top == Top::Marquee || top == Top::Lasso || top == Top::Wand; };
    if (selects(pressed) || selects(released))
        model.mask = robustness::maskBits(canvas->mask());
    return QString("drag pressed on %1, released on %2, %3 space toggles%4, from (%5, %6), modifiers 0x%7")
        .arg(top_name(pressed), top_name(released)).arg(toggles)
        .arg(resumed ? ", the brush painting after them" : "").arg(start.x()).arg(start.y())
        .arg(int(modifiers), 0, 16);
}

// A filter chosen from its menu entry, its parameter dialog (if any)
// answered with a random value; "Last" then repeats it.
QString TestRandomOps::filterFromMenu(bool* edits)
{
    static const char* const names[] = {"Morlelate", "Morlify", "Morlelure", "Morlonimate"};
    const char* name = names[below(4)];
    int value = 0;
    if (QString(name) != "Morlonimate") {
        const quint32 pick = below(1000);
        windowdriver::answerNext("ParameterDialog", [pick, &value](QWidget* modal) {
            if (auto* slider = modal->findChild<QSlider*>()) {
                slider->setValue(slider->minimum() + int(pick % quint32(slider->maximum() - slider->minimum() + 1)));
                value = slider->value();
            }
            static_cast<QDialog*>(modal)->accept();
        });
    }
    windowdriver::menuAction(window, name)->trigger();
    model.lastFilter = name;
    *edits = true;
    return QString("%1 from the menu, value %2").arg(name).arg(value);
}

QString TestRandomOps::randomStep(bool* edits, bool* recorded)
{
    *edits = false;
    *recorded = false;
    const int kind = int(below(100));
    if (kind < 26)
        return mouseOperation(edits);
    if (kind < 30)
        return interruptedDrag(recorded);
    if (kind < 40) {
        const ToolKey& t = toolKeys[below(7)];
        press(t.key);
        if (!model.tools.empty())
            model.tools.pop_back();
        model.tools.push_back(t.top);
        return QString("tool %1").arg(t.name);
    }
    if (kind < 46)
        return toggleSpace();
    if (kind < 54) {
        press(Qt::Key_Z, Qt::ControlModifier);
        model.stepBack();
        return "undo";
    }
    if (kind < 61) {
        press(Qt::Key_R, Qt::ControlModifier);
        model.stepForward();
        return "redo";
    }
    if (kind < 65) {
        press(Qt::Key_I, Qt::ControlModifier);
        model.lastFilter = "Morlert";
        *edits = true;
        return "invert (Ctrl+I)";
    }
    if (kind < 70) {
        press(Qt::Key_F, Qt::ControlModifier);
        *edits = model.lastFilter != nullptr;
        return QString("Last (Ctrl+F), repeating %1").arg(model.lastFilter ? model.lastFilter : "nothing");
    }
    if (kind < 72)
        return filterFromMenu(edits);
    if (kind < 75) {
        press(Qt::Key_A, Qt::ControlModifier);
        std::fill(model.mask.begin(), model.mask.end(), 1);
        return "Select All";
    }
    if (kind < 78) {
        press(Qt::Key_D, Qt::ControlModifier);
        std::fill(model.mask.begin(), model.mask.end(), 0);
        return "Clear Selection";
    }
    if (kind < 81) {
        press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        for (uchar& bit : model.mask)
            bit = !bit;
        return "Invert Selection";
    }
    if (kind < 87) {
        // Zoom keys, within 1.5^-6 to 1.5^8 of 1:1 so that the image stays in reach.
        const quint32 choice = below(3);
        if (choice == 0) {
            press(Qt::Key_0, Qt::ControlModifier);
            zoomLevel = 0;
            return "Ctrl+0";
        }
        if ((choice == 1 && zoomLevel > -6) || zoomLevel >= 8) {
            press(Qt::Key_Minus, Qt::ControlModifier);
            --zoomLevel;
            return "Ctrl+-";
        }
        press(Qt::Key_Equal, Qt::ControlModifier);
        ++zoomLevel;
        return "Ctrl+=";
    }
    if (kind < 93) {
        static const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        const Qt::Key key = arrows[below(4)];
        press(key, chance(30) ? Qt::ShiftModifier : Qt::NoModifier);
        return QString("arrow 0x%1").arg(int(key), 0, 16);
    }
    // Tool keys: size, tolerance and opacity.
    static const Qt::Key keys[] = {Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_1, Qt::Key_4,
                                   Qt::Key_7, Qt::Key_9};
    const Qt::Key key = keys[below(6)];
    press(key);
    return QString("key 0x%1 to %2").arg(int(key), 0, 16).arg(top_name(model.top()));
}

QString TestRandomOps::check(bool painted, const QImage& before) const
{
    const QImage& image = canvas->image();
    QString problem = testutil::imageDifference(image, model.current);
    if (!problem.isEmpty())
        return "image: " + problem;
    problem = robustness::invalidPremultiplied(image);
    if (!problem.isEmpty())
        return problem;
    if (painted) {
        problem = robustness::changedOutsideSelection(image, before, model.mask);
        if (!problem.isEmpty())
            return problem;
    }
    const int undo = canvas->undoCount();
    const int redo = canvas->redoCount();
    if (undo != int(model.undo.size()) || redo != int(model.redo.size()))
        return QString("history %1 undo / %2 redo, expected %3 / %4")
            .arg(undo).arg(redo).arg(model.undo.size()).arg(model.redo.size());
    if (undo > historyLimit || redo > historyLimit || undo + redo > historyLimit)
        return QString("history %1 undo / %2 redo exceeds %3 entries").arg(undo).arg(redo).arg(historyLimit);
    if (robustness::maskBits(canvas->mask()) != model.mask)
        return QStringLiteral("the selection differs from the model's");
    const Top top = model.top();
    const Tool* actual = canvas->tool();
    bool windowTool = false;
    for (const ToolKey& t : toolKeys)
        windowTool = windowTool || actual == window->toolNamed(t.name);
    const bool expected = top == Top::None     ? actual == nullptr
                          : top == Top::Scroll ? actual && !windowTool // the canvas's own
                                               : actual == window->toolNamed(top_name(top));
    if (!expected)
        return QString("the active tool is not %1").arg(top_name(top));
    const int depth = robustness::cursorPushes(window, actual);
    if (canvas->cursorDepth() != depth)
        return QString("cursor stack %1 deep with %2 on top, expected %3")
            .arg(canvas->cursorDepth()).arg(top_name(top)).arg(depth);
    return QString();
}

void TestRandomOps::randomSequence()
{
    quint32 seed = defaultSeed;
    bool overridden = false;
    const quint32 fromEnvironment = qEnvironmentVariable("PINTAMO_SEED").toUInt(&overridden);
    if (overridden)
        seed = fromEnvironment;
    rng.seed(seed);

    window->setCanvas(new Canvas(start_image()));
    window->setFilename(QString("")); // as File, New names a document
    canvas = window->canvas();
    QCoreApplication::processEvents();
    model.current = canvas->image().copy();
    model.undo = {model.current};
    model.mask = robustness::maskBits(canvas->mask());
    QVERIFY(!robustness::anySet(model.mask));
    // A document starts with the checked tool: the brush, at start-up.
    model.tools = {Top::Brush};
    QCOMPARE(canvas->tool(), window->toolNamed("brush"));

    std::deque<QString> recent;
    int editCount = 0;
    int interruptedCount = 0;
    int visibleSteps = 0; // undo and redo steps that changed the image
    int selectedSteps = 0;
    for (int step = 0; step < stepCount; ++step) {
        const QImage before = canvas->image().copy();
        bool edits = false;
        bool recorded = false;
        const QString operation = randomStep(&edits, &recorded);
        QCoreApplication::processEvents();
        if (edits) {
            model.edited(canvas->image());
            ++editCount;
        } else if (recorded) {
            ++interruptedCount;
        } else if (model.current != before) {
            ++visibleSteps;
        }
        selectedSteps += robustness::anySet(model.mask) ? 1 : 0;
        recent.push_back(operation);
        if (recent.size() > 8)
            recent.pop_front();
        QString problem = check(edits || recorded, before);
        // Now and then a full repaint, with the tool's overlay and the ants.
        if (problem.isEmpty() && step % 50 == 0) {
            const QPixmap frame = canvas->grab();
            const QBitmap& outline = canvas->outline();
            if (frame.size() != canvas->size() || (!outline.isNull() && outline.size() != canvas->size()))
                problem = QStringLiteral("the canvas did not repaint at its size");
        }
        if (!problem.isEmpty()) {
            QString history;
            for (const QString& line : recent)
                history += "\n    " + line;
            QFAIL(qPrintable(QString("seed %1 (set PINTAMO_SEED to replay), step %2: %3\n  last operations:%4")
                                 .arg(seed).arg(step).arg(problem, history)));
        }
    }
    if (spaceHeld)
        QTest::keyRelease(window, Qt::Key_Space);
    qInfo("seed %u: %d operations, %d edits, %d interrupted drags, "
          "%d visible undo/redo steps, %d steps with a selection",
          seed, stepCount, editCount, interruptedCount, visibleSteps, selectedSteps);
}

QTEST_MAIN(TestRandomOps)
#include "tst_robustness_randomops.moc"
