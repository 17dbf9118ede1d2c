#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QtTest>

// The brush's and the text's preview follow the pointer over the canvas and
// are gone while the pointer is elsewhere.
class TestPointerPreview : public QObject
{
    Q_OBJECT

private slots:
    void previewOnlyWhilePointerOver_data();
    void previewOnlyWhilePointerOver();
    void previewAtPointerOnEntry_data();
    void previewAtPointerOnEntry();
};

void TestPointerPreview::previewOnlyWhilePointerOver_data()
{
    QTest::addColumn<Qt::Key>("tool");
    QTest::newRow("brush") << Qt::Key_B;
    QTest::newRow("text") << Qt::Key_T;
}

void TestPointerPreview::previewOnlyWhilePointerOver()
{
    QFETCH(Qt::Key, tool);
    WindowFixture fixture(WindowFixture::NewDocument);
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    Canvas* canvas = window->canvas();
    QTRY_VERIFY(!canvas->viewRect().isEmpty());
    const QPoint centre = canvas->rect().center();

    // The Move tool draws nothing: the canvas as it looks without a preview.
    windowdriver::press(window, Qt::Key_V);
    send_mouse(canvas, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    const QImage plain = canvas->grab().toImage();

    windowdriver::press(window, tool);
    send_mouse(canvas, QEvent::MouseMove, centre + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
    QVERIFY(canvas->isPointerOver());
    QVERIFY(testutil::imageDifference(canvas->grab().toImage(), plain) != QString());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    QVERIFY(!canvas->isPointerOver());
    COMPARE_IMAGES(canvas->grab().toImage(), plain);

    // Coming back shows it again, also on entering before any move.
    const QPointF at(centre);
    QEnterEvent enter(at, at, QPointF(canvas->mapToGlobal(centre)));
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(canvas->isPointerOver());
    QVERIFY(testutil::imageDifference(canvas->grab().toImage(), plain) != QString());
}

void TestPointerPreview::previewAtPointerOnEntry_data()
{
    QTest::addColumn<Qt::Key>("tool");
    QTest::addColumn<QString>("how");
    // Where the preview may reach from the pointer: the brush is 30 pixels
    // across around it, the text's word of 72 points starts at it, on its
    // baseline.
    QTest::addColumn<QRect>("reach");
    const QRect brush(-17, -17, 35, 35);
    const QRect text(-10, -110, 320, 150);
    QTest::newRow("brush, New") << Qt::Key_B << QString("new") << brush;
    QTest::newRow("text, New") << Qt::Key_T << QString("new") << text;
    QTest::newRow("brush, Open") << Qt::Key_B << QString("open") << brush;
    QTest::newRow("text, Open") << Qt::Key_T << QString("open") << text;
}

// A canvas shown under a resting pointer (at start, after New or Open) is
// told of it only by its entry: the preview is drawn there, not at the
// canvas's corner, and nowhere before the pointer is known.
void TestPointerPreview::previewAtPointerOnEntry()
{
    QFETCH(Qt::Key, tool);
    QFETCH(QString, how);
    QFETCH(QRect, reach);
    WindowFixture fixture(WindowFixture::NewDocument);
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    windowdriver::press(window, tool);
    if (how == "new")
        windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    else
        QVERIFY(fixture.openPicture(filled_image(QSize(800, 600), 0xffffffff)));
    Canvas* canvas = window->canvas();
    QTRY_VERIFY(!canvas->viewRect().isEmpty());
    // The same picture with the Move tool, which draws nothing.
    Canvas plainCanvas(canvas->image());
    plainCanvas.resize(canvas->size());
    plainCanvas.init();
    plainCanvas.resetView();
    const QImage plain = plainCanvas.grab().toImage();

    const QPoint at(canvas->width() / 2 - 137, canvas->height() / 2 + 23);
    const QPointF local(at);
    QEnterEvent enter(local, local, QPointF(canvas->mapToGlobal(at)));
    QApplication::sendEvent(canvas, &enter);
    QCOMPARE(canvas->lastMousePos(), at);
    const QImage shown = canvas->grab().toImage();
    const QRect near = reach.translated(at);
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != plain.pixel(x, y)) {
                QVERIFY2(near.contains(x, y), qPrintable(QString("changed at (%1, %2)").arg(x).arg(y)));
                ++changed;
            }
    QVERIFY(changed > 0);
}

QTEST_MAIN(TestPointerPreview)
#include "tst_tools_pointerpreview.moc"
