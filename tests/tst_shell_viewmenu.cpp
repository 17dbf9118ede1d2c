#include "canvas.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QtTest>

#include <cmath>
#include <optional>

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

// The View menu: Fit in Window, and the zoom keys it shares with the canvas.
class TestViewMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fitInWindow_data();
    void fitInWindow();
    void zoomKeysAsBefore();

private:
    // Opens a picture of `size` and waits for its first view (1:1).
    Canvas* openPicture(const QSize& size);

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestViewMenu::init()
{
    fixture.emplace(WindowFixture::Empty, QSize(900, 700));
    QVERIFY(fixture->isReady());
    window = fixture->window();
}

void TestViewMenu::cleanup()
{
    fixture.reset();
}

Canvas* TestViewMenu::openPicture(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff808080);
    const QString path = fixture->filePath("picture.png");
    if (!image.save(path) || !window->openFile(path))
        return nullptr;
    Canvas* canvas = window->canvas();
    if (!QTest::qWaitFor([canvas]() { return !canvas->viewRect().isEmpty(); }))
        return nullptr;
    return canvas;
}

void TestViewMenu::fitInWindow_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::newRow("wide photo") << QSize(3000, 1000);
    QTest::newRow("tall photo") << QSize(1000, 3000);
    QTest::newRow("small picture") << QSize(40, 30);
}

void TestViewMenu::fitInWindow()
{
    QFETCH(QSize, picture);
    Canvas* canvas = openPicture(picture);
    QVERIFY(canvas);
    const QSize widget = canvas->size();
    // Open still shows 1:1.
    QCOMPARE(canvas->viewRect().size(), QSizeF(widget));

    windowdriver::press(window, Qt::Key_9, Qt::ControlModifier);
    const QRectF view = canvas->viewRect();
    const double scale = std::min(double(widget.width()) / picture.width(),
                                  double(widget.height()) / picture.height());
    // One uniform scale, the largest that shows the whole picture.
    QVERIFY(near(widget.width() / view.width(), scale));
    QVERIFY(near(widget.height() / view.height(), scale));
    // The picture touches two opposite edges and is centred between the
    // others (inverseView()'s right and bottom are the exclusive corner).
    const QRect shown = canvas->inverseView();
    const bool wide = double(picture.width()) / picture.height() > double(widget.width()) / widget.height();
    if (wide) {
        QCOMPARE(shown.left(), 0);
        QCOMPARE(shown.right(), widget.width());
    } else {
        QCOMPARE(shown.top(), 0);
        QCOMPARE(shown.bottom(), widget.height());
    }
    QVERIFY(std::abs(shown.left() + shown.right() - widget.width()) <= 1);
    QVERIFY(std::abs(shown.top() + shown.bottom() - widget.height()) <= 1);
    QVERIFY(near(canvas->center().x(), picture.width() / 2.0));
    QVERIFY(near(canvas->center().y(), picture.height() / 2.0));
    if (picture.width() < widget.width() && picture.height() < widget.height())
        QVERIFY(scale > 1); // a small picture is magnified

    // Actual Size brings back 1:1, and the menu entry fits as the key does.
    windowdriver::press(window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(canvas->viewRect().size(), QSizeF(widget));
    windowdriver::menuAction(window, "Fit in Window")->trigger();
    QCOMPARE(canvas->viewRect(), view);
}

void TestViewMenu::zoomKeysAsBefore()
{
    Canvas* canvas = openPicture(QSize(800, 600));
    QVERIFY(canvas);
    const double width = canvas->viewRect().width();
    const QPointF centre = canvas->center();
    struct Press
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double factor; // of the view's width
    };
    const Press presses[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 1 / 1.5},
        {Qt::Key_Plus, Qt::ControlModifier, 1 / 1.5},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1 / 1.5},
        {Qt::Key_Minus, Qt::ControlModifier, 1.5},
        {Qt::Key_Minus, Qt::ControlModifier, 1.5},
        {Qt::Key_Minus, Qt::ControlModifier, 1.5},
    };
    double expected = width;
    for (const Press& press : presses) {
        windowdriver::press(window, press.key, press.modifiers);
        expected *= press.factor;
        QVERIFY2(std::abs(canvas->viewRect().width() - expected) < 1e-6,
                 qPrintable(QString("key 0x%1: view width %2, expected %3")
                                .arg(int(press.key), 0, 16).arg(canvas->viewRect().width()).arg(expected)));
        QVERIFY(std::abs(canvas->center().x() - centre.x()) < 1e-6);
    }
    QVERIFY(std::abs(expected - width) < 1e-6);
}

QTEST_MAIN(TestViewMenu)
#include "tst_shell_viewmenu.moc"
