#include "canvas.h"
#include "mainwindow.h"
#include "tool.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QActionGroup>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <optional>

// The tool bar on the left: its fourteen tools in two columns, their
// letters, and how they take turns on the canvas.
namespace {

// The buttons of the tools on `bar`, in the tools' order.
QList<QToolButton*> tool_buttons(const QToolBar* bar)
{
    QList<QToolButton*> buttons;
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->defaultAction() && button->defaultAction()->actionGroup())
            buttons.append(button);
    return buttons;
}

} // namespace

class TestToolBar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this pair around each test function and each data row, so no checked tool or
    // open document carries over.
    void init();
    void cleanup();

    void toolsInOrder();
    void nothingWorksWithoutDocument();
    void letterReplacesTopTool();
    void buttonClickActivatesTool();
    void documentStartsWithCheckedTool_data();
    void documentStartsWithCheckedTool();
    void everyToolInView_data();
    void everyToolInView();
    void movedToolBarComesBackLaidOut();
    void keysWorkWithToolBarHidden();

private:
    QToolBar* toolBar() const { return window->findChild<QToolBar*>("tools"); }
    QList<QToolButton*> toolButtons() const { return tool_buttons(toolBar()); }
    QAction* toolAction(const QString& name) const;
    QToolButton* toolButton(const QString& name) const;

    // Optional so that the window is built and destroyed per test, not with the test object.
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestToolBar::init()
{
    fixture.emplace();
    window = fixture->window();
    // A failure here makes Qt Test skip the test function that would have followed.
    QVERIFY(fixture->isReady());
}

void TestToolBar::cleanup()
{
    fixture.reset();
}

QAction* TestToolBar::toolAction(const QString& name) const
{
    QToolButton* button = toolButton(name);
    return button ? button->defaultAction() : nullptr;
}

QToolButton* TestToolBar::toolButton(const QString& name) const
{
    for (QToolButton* button : toolButtons())
        if (button->defaultAction()->text() == name)
            return button;
    return nullptr;
}

void TestToolBar::toolsInOrder()
{
    QToolBar* bar = toolBar();
    QVERIFY(bar);
    QCOMPARE(window->toolBarArea(bar), Qt::LeftToolBarArea);

    const QStringList names = {"Move",    "Brush",   "Pencil", "Eraser",     "Fill",    "Line",  "Rectangle",
                               "Ellipse", "Gradient", "Text",  "Eyedropper", "Marquee", "Lasso", "Magic Wand"};
    const QStringList ids = {"move",    "brush",    "pencil", "eraser",     "fill",    "line",  "rectangle",
                             "ellipse", "gradient", "text",   "eyedropper", "marquee", "lasso", "wand"};
    const QStringList keys = {"V", "B", "P", "E", "Shift+B", "U", "R", "O", "G", "T", "I", "M", "L", "W"};
    QList<QAction*> actions;
    for (QToolButton* button : toolButtons())
        actions.append(button->defaultAction());
    QCOMPARE(actions.size(), 14);
    QActionGroup* group = actions.first()->actionGroup();
    QVERIFY(group);
    QVERIFY(group->isExclusive());
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        QCOMPARE(action->text(), names.at(i));
        QCOMPARE(action->toolTip(), QString("%1 (%2)").arg(names.at(i), keys.at(i)));
        QCOMPARE(action->shortcut(), QKeySequence(keys.at(i)));
        QVERIFY(action->isCheckable());
        // The brush is checked from start-up on.
        QCOMPARE(action->isChecked(), ids.at(i) == "brush");
        QCOMPARE(action->actionGroup(), group);
        QVERIFY(!action->icon().isNull());
        QVERIFY(!action->icon().pixmap(24, 24).isNull());
        // The registry is keyed by the internal name the action carries.
        QCOMPARE(action->data().toString(), ids.at(i));
        QVERIFY(window->toolNamed(ids.at(i)));
        QVERIFY(!window->toolNamed(names.at(i)));
    }
    // Fourteen different tool objects, one per name.
    QSet<Tool*> tools;
    for (const QString& id : ids)
        tools.insert(window->toolNamed(id));
    QCOMPARE(tools.size(), 14);
}

void TestToolBar::nothingWorksWithoutDocument()
{
    QAction* move = toolAction("Move");
    QVERIFY(!move->isEnabled());
    QToolButton* button = toolButton("Move");
    QVERIFY(button);
    QVERIFY(!button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    windowdriver::press(window, Qt::Key_V);
    windowdriver::press(window, Qt::Key_B);
    QVERIFY(!move->isChecked());
    QVERIFY(toolAction("Brush")->isChecked());
    QVERIFY(!window->toolNamed("move")->activeCanvas());
    QVERIFY(!window->toolNamed("brush")->activeCanvas());

    // Closing the document disables them again.
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(move->isEnabled());
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!move->isEnabled());
    windowdriver::press(window, Qt::Key_V);
    QVERIFY(!move->isChecked());
}

void TestToolBar::letterReplacesTopTool()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    Tool* brush = window->toolNamed("brush");
    Tool* marquee = window->toolNamed("marquee");

    windowdriver::press(window, Qt::Key_B);
    QCOMPARE(canvas->tool(), brush);
    QCOMPARE(brush->activeCanvas(), canvas);
    QVERIFY(toolAction("Brush")->isChecked());

    windowdriver::press(window, Qt::Key_M);
    QCOMPARE(canvas->tool(), marquee);
    QCOMPARE(marquee->activeCanvas(), canvas);
    QVERIFY(!brush->activeCanvas());
    QVERIFY(toolAction("Marquee")->isChecked());
    QVERIFY(!toolAction("Brush")->isChecked());
    // The brush was popped, not buried: the marquee is the only tool.
    canvas->popTool();
    QVERIFY(!canvas->hasTool());

    // The checked tool triggered again is activated again.
    windowdriver::press(window, Qt::Key_M);
    QCOMPARE(canvas->tool(), marquee);
    windowdriver::press(window, Qt::Key_M);
    QCOMPARE(canvas->tool(), marquee);
    canvas->popTool();
    QVERIFY(!canvas->hasTool());
}

void TestToolBar::buttonClickActivatesTool()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    QToolButton* lassoButton = toolButton("Lasso");
    QVERIFY(lassoButton->isEnabled());
    QTest::mouseClick(lassoButton, Qt::LeftButton);
    QCOMPARE(canvas->tool(), window->toolNamed("lasso"));
    QVERIFY(toolAction("Lasso")->isChecked());
}

void TestToolBar::documentStartsWithCheckedTool_data()
{
    QTest::addColumn<bool>("open"); // File, Open rather than File, New
    QTest::newRow("new") << false;
    QTest::newRow("open") << true;
}

void TestToolBar::documentStartsWithCheckedTool()
{
    QFETCH(bool, open);
    const QString picture = fixture->filePath("start.png");
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff336699);
    QVERIFY(image.save(picture));
    const auto startDocument = [&]() {
        if (open)
            QVERIFY(window->openFile(picture));
        else
            windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    };

    // The first document of the session: the brush, checked at start-up.
    startDocument();
    Canvas* canvas = window->canvas();
    QVERIFY(canvas);
    QCOMPARE(canvas->tool(), window->toolNamed("brush"));
    QCOMPARE(window->toolNamed("brush")->activeCanvas(), canvas);

    // The next one: whatever was checked when the last one closed.
    windowdriver::press(window, Qt::Key_M);
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(toolAction("Marquee")->isChecked());
    startDocument();
    canvas = window->canvas();
    QCOMPARE(canvas->tool(), window->toolNamed("marquee"));
    QVERIFY(!window->toolNamed("brush")->activeCanvas());
    // Only the one tool: the canvas's stack was empty before it.
    canvas->popTool();
    QVERIFY(!canvas->hasTool());

    // Replacing a document without closing it hands the tool over.
    windowdriver::press(window, Qt::Key_L);
    startDocument();
    QVERIFY(window->canvas() != canvas);
    QCOMPARE(window->canvas()->tool(), window->toolNamed("lasso"));
    QCOMPARE(window->toolNamed("lasso")->activeCanvas(), window->canvas());
}

void TestToolBar::everyToolInView_data()
{
    QTest::addColumn<Qt::ToolBarArea>("area");
    QTest::newRow("left") << Qt::LeftToolBarArea;
    QTest::newRow("right") << Qt::RightToolBarArea;
    QTest::newRow("top") << Qt::TopToolBarArea;
    QTest::newRow("bottom") << Qt::BottomToolBarArea;
}

// At the window's first size, with a picture open, every tool's button is
// shown whole inside the window, none hidden behind the bar's extension
// arrow, and the buttons do not cover one another.
void TestToolBar::everyToolInView()
{
    QFETCH(Qt::ToolBarArea, area);
    QCOMPARE(window->size(), QSize(800, 500));
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(window->canvas());
    window->addToolBar(area, toolBar());
    QTRY_COMPARE(window->toolBarArea(toolBar()), area);
    QTest::qWait(0);

    const QRect inWindow = window->rect();
    QList<QRect> placed;
    for (QToolButton* button : toolButtons()) {
        const QString name = button->defaultAction()->text();
        QVERIFY2(button->isVisible(), qPrintable(name));
        const QRect rect(button->mapTo(window, QPoint(0, 0)), button->size());
        QVERIFY2(inWindow.contains(rect), qPrintable(name));
        QVERIFY2(button->width() >= 16 && button->height() >= 16, qPrintable(name));
        for (const QRect& other : std::as_const(placed))
            QVERIFY2(!other.intersects(rect), qPrintable(name));
        placed.append(rect);
    }
    for (QToolButton* extension : toolBar()->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        QVERIFY(!extension->isVisible());
    // Two lines across the bar: two columns at a side, two rows along an edge.
    QSet<int> columns, rows;
    for (const QRect& rect : std::as_const(placed)) {
        columns.insert(rect.x());
        rows.insert(rect.y());
    }
    const bool side = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea;
    QCOMPARE(side ? columns.size() : rows.size(), 2);
    QCOMPARE(side ? rows.size() : columns.size(), 7);
}

// A tool bar the user moved to the top is there at the next start, in rows.
void TestToolBar::movedToolBarComesBackLaidOut()
{
    window->addToolBar(Qt::TopToolBarArea, toolBar());
    QVERIFY(window->close());

    MainWindow fresh;
    QVERIFY(windowdriver::showActive(&fresh));
    auto* bar = fresh.findChild<QToolBar*>("tools");
    QCOMPARE(fresh.toolBarArea(bar), Qt::TopToolBarArea);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    const QList<QToolButton*> buttons = tool_buttons(bar);
    QCOMPARE(buttons.size(), 14);
    // Pairs of tools one above the other, in the tools' order.
    for (int i = 0; i + 1 < buttons.size(); i += 2) {
        QCOMPARE(buttons.at(i)->x(), buttons.at(i + 1)->x());
        QVERIFY(buttons.at(i)->y() < buttons.at(i + 1)->y());
        if (i > 0)
            QVERIFY(buttons.at(i - 2)->x() < buttons.at(i)->x());
    }
    QVERIFY(buttons.last()->isVisible());
}

// Hiding the tool bar (its context menu does) leaves the tools' keys at work.
void TestToolBar::keysWorkWithToolBarHidden()
{
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(window->canvas());
    QVERIFY(windowdriver::showActive(window));
    toolBar()->hide();
    windowdriver::press(window, Qt::Key_M);
    QCOMPARE(window->canvas()->tool(), window->toolNamed("marquee"));
    QVERIFY(toolAction("Marquee")->isChecked());
    windowdriver::press(window, Qt::Key_B, Qt::ShiftModifier);
    QCOMPARE(window->canvas()->tool(), window->toolNamed("fill"));
}

// Supplies main(); the moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestToolBar)
#include "tst_shell_toolbar.moc"
