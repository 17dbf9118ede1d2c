#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "movetool.h"
#include "selectrect.h"
#include "testutil.h"

#include <QStatusBar>
#include <QtTest>

class TestMoveTool : public QObject
{
    Q_OBJECT

private slots:
    void inputChangesNothing();
};

// Clicks, drags and keys reach the tool and leave image, selection, history,
// pointer and status text as they were.
void TestMoveTool::inputChangesNothing()
{
    // Declared before the canvas: the canvas deactivates its top tool when it goes.
    MainWindow window;
    MoveTool tool;
    tool.setHost(&window);
    window.setStatus(QString("unchanged"));
    Canvas canvas;
    canvas.resize(800, 600);
    QVERIFY(canvas.init());
    canvas.resetView();
    canvas.mask().fill(Qt::color0);
    select_rect(&canvas, QRect(100, 100, 50, 40));
    canvas.pushTool(&tool);
    QCOMPARE(canvas.tool(), &tool);

    const QImage image = canvas.image().copy();
    const QImage mask = mask_picture(canvas.mask());
    const int undos = canvas.undoCount();

    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(120, 110));
    QTest::mouseMove(&canvas, QPoint(300, 250));
    QTest::mouseMove(&canvas, QPoint(500, 400));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(50, 60));
    for (char key : {'[', ']', '5', 'f', 'x'})
        QTest::keyClick(&canvas, key);

    COMPARE_IMAGES(canvas.image(), image);
    COMPARE_IMAGES(mask_picture(canvas.mask()), mask);
    QCOMPARE(canvas.undoCount(), undos);
    QCOMPARE(canvas.cursorDepth(), 0);
    QCOMPARE(window.statusBar()->currentMessage(), QString("unchanged"));
}

QTEST_MAIN(TestMoveTool)
#include "tst_tools_move.moc"
