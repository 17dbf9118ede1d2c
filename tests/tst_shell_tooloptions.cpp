#include "brushtool.h"
#include "canvas.h"
#include "ellipsetool.h"
#include "erasertool.h"
#include "filltool.h"
#include "gradienttool.h"
#include "linetool.h"
#include "mainwindow.h"
#include "penciltool.h"
#include "texttool.h"
#include "tooloptionsbar.h"
#include "toolregistry.h"
#include "toolsettingfield.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <optional>

// The tool options bar above the canvas, the tools' remembered options, and
// the window's keys.
class TestToolOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barAboveCanvasFollowsChosenTool();
    void canvasStaysPutForToolWithoutOptions();
    void numberFollowsKeysBothWays_data();
    void numberFollowsKeysBothWays();
    void switchAndChoiceSetTheTool();
    void fontButtonOpensFontDialog();
    void optionsRememberedPerTool();
    void noShortcutTwice();

private:
    ToolOptionsBar* bar() const { return window->findChild<ToolOptionsBar*>(); }
    QString field() const { return window->findChild<ToolSettingField*>()->text(); }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestToolOptions::init()
{
    fixture.emplace(WindowFixture::NewDocument);
    QVERIFY(fixture->isReady());
    window = fixture->window();
}

void TestToolOptions::cleanup()
{
    fixture.reset();
}

// A movable tool bar at the top, showing the chosen tool's options: none for
// the eyedropper.
void TestToolOptions::barAboveCanvasFollowsChosenTool()
{
    QVERIFY(bar());
    QCOMPARE(window->toolBarArea(bar()), Qt::TopToolBarArea);
    QVERIFY(bar()->isMovable());
    QCOMPARE(bar()->shownTool(), window->toolNamed("brush"));
    QVERIFY(qobject_cast<QSpinBox*>(bar()->editor("size")));
    windowdriver::press(window, Qt::Key_G);
    QCOMPARE(bar()->shownTool(), window->toolNamed("gradient"));
    QVERIFY(qobject_cast<QComboBox*>(bar()->editor("kind")));
    QVERIFY(!bar()->editor("size"));
    windowdriver::press(window, Qt::Key_I);
    QVERIFY(!bar()->editor("kind"));
    // The widgets of the tools shown before are gone.
    QVERIFY(bar()->findChildren<QLabel*>().isEmpty());
    QVERIFY(bar()->findChildren<QSpinBox*>().isEmpty());
    QVERIFY(bar()->findChildren<QComboBox*>().isEmpty());
}

// Choosing a tool without options leaves the bar's height, and so the
// canvas's place in the window, as they were.
void TestToolOptions::canvasStaysPutForToolWithoutOptions()
{
    windowdriver::press(window, Qt::Key_B);
    QTest::qWait(0);
    const int height = bar()->height();
    const QPoint canvasAt = window->canvas()->mapTo(window, QPoint(0, 0));
    QVERIFY(height > 0);
    for (Qt::Key key : {Qt::Key_M, Qt::Key_I, Qt::Key_G, Qt::Key_L, Qt::Key_B}) {
        windowdriver::press(window, key);
        QTest::qWait(0);
        QCOMPARE(bar()->height(), height);
        QCOMPARE(window->canvas()->mapTo(window, QPoint(0, 0)), canvasAt);
    }
}

void TestToolOptions::numberFollowsKeysBothWays_data()
{
    QTest::addColumn<int>("toolKey");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("shownAfterGrow");
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("text");
    // The brush shows its size as the stamp's edge: 15 grows to 20, shown 40.
    QTest::newRow("brush size") << int(Qt::Key_B) << "size" << 40 << 60 << "Brush 60 px · 100 %";
    QTest::newRow("pencil size") << int(Qt::Key_P) << "size" << 2 << 9 << "Pencil 9 px · 100 %";
    QTest::newRow("eraser size") << int(Qt::Key_E) << "size" << 40 << 50 << "Eraser 50 px · 100 %";
    QTest::newRow("fill tolerance") << int(Qt::Key_B | Qt::SHIFT) << "tolerance" << 65 << 300
                                    << "Fill tolerance 300 · 100 %";
    QTest::newRow("line width") << int(Qt::Key_U) << "width" << 2 << 12 << "Line 12 px";
    QTest::newRow("ellipse width") << int(Qt::Key_O) << "width" << 2 << 7 << "Ellipse 7 px";
}

// "]" moves the tool's number and the bar and the status field follow; a
// number set in the bar sets the tool, and the field follows.
void TestToolOptions::numberFollowsKeysBothWays()
{
    QFETCH(int, toolKey);
    QFETCH(QString, option);
    QFETCH(int, shownAfterGrow);
    QFETCH(int, typed);
    QFETCH(QString, text);
    windowdriver::press(window, Qt::Key(toolKey & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(toolKey & Qt::KeyboardModifierMask));
    Tool* tool = bar()->shownTool();
    QCOMPARE(tool, window->canvas()->tool());
    windowdriver::press(window, Qt::Key_BracketRight);
    auto* box = qobject_cast<QSpinBox*>(bar()->editor(option));
    QVERIFY(box);
    QCOMPARE(box->value(), shownAfterGrow);
    box->setValue(typed);
    QCOMPARE(field(), text);
    // Digits set the opacity where there is one, and the bar shows it.
    if (QWidget* opacity = bar()->editor("opacity")) {
        windowdriver::press(window, Qt::Key_4);
        QCOMPARE(qobject_cast<QSpinBox*>(opacity)->value(), 40);
        QCOMPARE(tool->option("opacity").toInt(), 40);
    }
}

// The line's antialiasing box and caps choice, the shapes' style and the
// gradient's kind set their tools.
void TestToolOptions::switchAndChoiceSetTheTool()
{
    windowdriver::press(window, Qt::Key_U);
    auto* line = static_cast<LineTool*>(window->toolNamed("line"));
    auto* antialias = qobject_cast<QCheckBox*>(bar()->editor("antialias"));
    QVERIFY(antialias);
    QVERIFY(!line->isAntialiased());
    QTest::mouseClick(antialias, Qt::LeftButton, Qt::NoModifier, QPoint(5, antialias->height() / 2));
    QVERIFY(line->isAntialiased());
    qobject_cast<QComboBox*>(bar()->editor("caps"))->setCurrentIndex(1);
    QVERIFY(!line->hasRoundCaps());

    windowdriver::press(window, Qt::Key_O);
    auto* ellipse = static_cast<EllipseTool*>(window->toolNamed("ellipse"));
    auto* style = qobject_cast<QComboBox*>(bar()->editor("style"));
    QCOMPARE(style->count(), 3);
    style->setCurrentIndex(2);
    QCOMPARE(ellipse->style(), ShapeTool::Style::OutlineAndFill);

    windowdriver::press(window, Qt::Key_G);
    qobject_cast<QComboBox*>(bar()->editor("kind"))->setCurrentIndex(1);
    QCOMPARE(static_cast<GradientTool*>(window->toolNamed("gradient"))->shape(), GradientShape::Radial);
    qobject_cast<QComboBox*>(bar()->editor("end"))->setCurrentIndex(1);
    QVERIFY(static_cast<GradientTool*>(window->toolNamed("gradient"))->endsTransparent());
    QCOMPARE(field(), QString("Gradient radial"));
}

// The text's font button opens the font dialog; the chosen font is the
// tool's and the button shows it.
void TestToolOptions::fontButtonOpensFontDialog()
{
    windowdriver::press(window, Qt::Key_T);
    auto* button = qobject_cast<QPushButton*>(bar()->editor("font"));
    QVERIFY(button);
    QFont chosen = static_cast<TextTool*>(window->toolNamed("text"))->font();
    chosen.setPointSize(30);
    windowdriver::answerNext("QFontDialog", [chosen](QWidget* modal) {
        auto* dialog = static_cast<QFontDialog*>(modal);
        dialog->setCurrentFont(chosen);
        dialog->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(static_cast<TextTool*>(window->toolNamed("text"))->font().pointSize(), 30);
    QVERIFY(button->text().endsWith("30 pt"));
    QCOMPARE(field(), QString("Text 30 pt · 100 %"));
}

// Every new tool's options come back in the next window.
void TestToolOptions::optionsRememberedPerTool()
{
    static_cast<PencilTool*>(window->toolNamed("pencil"))->setSize(7);
    auto* eraser = static_cast<EraserTool*>(window->toolNamed("eraser"));
    eraser->setSize(40);
    eraser->setSoft(true);
    static_cast<FillTool*>(window->toolNamed("fill"))->setOpacity(30);
    auto* line = static_cast<LineTool*>(window->toolNamed("line"));
    line->setWidth(5);
    line->setRoundCaps(false);
    static_cast<ShapeTool*>(window->toolNamed("rectangle"))->setStyle(ShapeTool::Style::Filled);
    static_cast<ShapeTool*>(window->toolNamed("ellipse"))->setAntialiased(true);
    static_cast<GradientTool*>(window->toolNamed("gradient"))->setShape(GradientShape::Radial);
    const QByteArray state = window->saveState();
    window->canvas()->setChanged(false);
    QVERIFY(window->close());

    MainWindow fresh;
    QCOMPARE(static_cast<PencilTool*>(fresh.toolNamed("pencil"))->size(), 7);
    QCOMPARE(static_cast<EraserTool*>(fresh.toolNamed("eraser"))->size(), 40);
    QVERIFY(static_cast<EraserTool*>(fresh.toolNamed("eraser"))->isSoft());
    QCOMPARE(static_cast<FillTool*>(fresh.toolNamed("fill"))->opacity(), 30);
    QCOMPARE(static_cast<LineTool*>(fresh.toolNamed("line"))->width(), 5);
    QVERIFY(!static_cast<LineTool*>(fresh.toolNamed("line"))->hasRoundCaps());
    QCOMPARE(static_cast<ShapeTool*>(fresh.toolNamed("rectangle"))->style(), ShapeTool::Style::Filled);
    QVERIFY(static_cast<ShapeTool*>(fresh.toolNamed("ellipse"))->isAntialiased());
    QCOMPARE(static_cast<GradientTool*>(fresh.toolNamed("gradient"))->shape(), GradientShape::Radial);
    QCOMPARE(fresh.saveState(), state);
}

// Every shortcut of the window's actions and every key a tool answers itself
// is there once.
void TestToolOptions::noShortcutTwice()
{
    QMap<QKeySequence, QString> owners;
    QStringList clashes;
    const auto claim = [&](const QKeySequence& key, const QString& owner) {
        if (key.isEmpty())
            return;
        if (owners.contains(key))
            clashes << QString("%1: %2 and %3").arg(key.toString(), owners.value(key), owner);
        owners.insert(key, owner);
    };
    for (QAction* action : window->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            claim(key, action->text());
    // The keys the canvas and the tools answer themselves, which no action may take.
    const QStringList toolKeys = {"[", "]", "F", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Esc",
                                  "Return", "Space", "Left", "Right", "Up", "Down"};
    for (const QString& key : toolKeys)
        claim(QKeySequence(key), "tool key " + key);
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
    // Every tool's key is among the shortcuts.
    for (const ToolEntry& entry : tool_registry())
        QVERIFY(owners.contains(QKeySequence(QString::fromLatin1(entry.key))));
    QVERIFY(owners.contains(QKeySequence("X")));
    QVERIFY(owners.contains(QKeySequence("D")));
}

QTEST_MAIN(TestToolOptions)
#include "tst_shell_tooloptions.moc"
