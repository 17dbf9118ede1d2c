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

QTEST_MAIN(TestPointerPreview)
#include "tst_tools_pointerpreview.moc"
