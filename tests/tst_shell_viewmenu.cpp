#include "canvas.h"
#include "mainwindow.h"
#include "scrolledcanvas.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

#include <cmath>
#include <optional>

namespace {

// The tolerance is absolute, which suits the scales and picture centres compared here.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

// The View menu: Fit in Window, the zoom keys it shares with the canvas, and
// the scroll bars that show where the view is.
class TestViewMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fitInWindow_data();
    void fitInWindow();
    void zoomKeysAsBefore();
    void scrollBarsFollowView_data();
    void scrollBarsFollowView();
    void scrollBarsPan();

private:
    // Opens a picture of `size` and waits for its first view (1:1).
    Canvas* openPicture(const QSize& size);
    QScrollBar* bar(Qt::Orientation axis) const
    {
        return window->findChild<ScrolledCanvas*>()->scrollBar(axis);
    }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestViewMenu::init()
{
    // The window is larger than the small picture and smaller than the long sides of the two
    // photos, so both magnifying and shrinking occur.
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
    // One row is limited by the width, one by the height, and the last has to be enlarged.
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
    // The tighter direction decides. For a widget of 900 x 600, a 3000 x 1000 picture gives
    // min(0.3, 0.6) = 0.3 and fills 900 x 300.
    const double scale = std::min(double(widget.width()) / picture.width(),
                                  double(widget.height()) / picture.height());
    // One uniform scale, the largest that shows the whole picture.
    QVERIFY(near(widget.width() / view.width(), scale));
    QVERIFY(near(widget.height() / view.height(), scale));
    // The picture touches two opposite edges and is centred between the
    // others (inverseView()'s right and bottom are the exclusive corner).
    const QRect shown = canvas->inverseView();
    // Compares aspect ratios to find the direction that fills the widget: with 900 x 600, 3.0 >
    // 1.5 is wide, while 40 x 30 gives 1.33 and touches top and bottom.
    const bool wide = double(picture.width()) / picture.height() > double(widget.width()) / widget.height();
    if (wide) {
        QCOMPARE(shown.left(), 0);
        QCOMPARE(shown.right(), widget.width());
    } else {
        QCOMPARE(shown.top(), 0);
        QCOMPARE(shown.bottom(), widget.height());
    }
    // Equal margins make left + right equal the widget's width: 40 x 30 at scale 20 in 900 x 600
    // spans 50 to 850, which sums to 900. One pixel is allowed for rounding to integers.
    QVERIFY(std::abs(shown.left() + shown.right() - widget.width()) <= 1);
    QVERIFY(std::abs(shown.top() + shown.bottom() - widget.height()) <= 1);
    QVERIFY(near(canvas->center().x(), picture.width() / 2.0));
    QVERIFY(near(canvas->center().y(), picture.height() / 2.0));
    if (picture.width() < widget.width() && picture.height() < widget.height())
        QVERIFY(scale > 1); // a small picture is magnified

    // Actual Size brings back 1:1, and the menu entry fits as the key does.
    windowdriver::press(window, Qt::Key_0, Qt::ControlModifier);
    // Proves that the view has left the fitted state, so the menu entry below has real work to do.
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
        // Above 1 the view covers more of the picture, which is zooming out.
        double factor; // of the view's width
    };
    // Three steps in and three out cancel: a width of 900 goes 600, 400, 266.7, 400, 600, 900.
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
        // Built up from the starting width rather than the last measured one, so drift over
        // several presses would show.
        expected *= press.factor;
        QVERIFY2(std::abs(canvas->viewRect().width() - expected) < 1e-6,
                 qPrintable(QString("key 0x%1: view width %2, expected %3")
                                .arg(int(press.key), 0, 16).arg(canvas->viewRect().width()).arg(expected)));
        QVERIFY(std::abs(canvas->center().x() - centre.x()) < 1e-6);
    }
    // Checks the table itself: its factors must multiply to 1, so the last press has to restore
    // the first width.
    QVERIFY(std::abs(expected - width) < 1e-6);
}

void TestViewMenu::scrollBarsFollowView_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("horizontal"); // whether each bar shows afterwards
    QTest::addColumn<bool>("vertical");
    const QSize photo(4000, 3000);
    QTest::newRow("photo at 1:1") << photo << QString() << true << true;
    QTest::newRow("photo fitted") << photo << QString("fit") << false << false;
    QTest::newRow("photo fitted, then zoomed in") << photo << QString("fit, in") << true << true;
    QTest::newRow("photo at 1:1, scrolled left") << photo << QString("left") << true << true;
    QTest::newRow("small picture") << QSize(300, 200) << QString() << false << false;
    QTest::newRow("small picture, scrolled off to the left") << QSize(300, 200) << QString("far left") << true << false;
    QTest::newRow("wide strip") << QSize(3000, 100) << QString() << true << false;
    QTest::newRow("tall strip") << QSize(100, 3000) << QString() << false << true;
    // Only as wide as the canvas less a bar: the vertical one makes the
    // horizontal one needed.
    QTest::newRow("tall, one bar's width too wide") << QSize(-8, 3000) << QString() << true << true;
}

// Each bar shows while the picture reaches past what is seen along its axis;
// its value is the view's first widget pixel, its page what is seen, and its
// range reaches from the picture's first pixel, or the view's, to where the
// picture's far edge, or the view's, comes out from under the other bar. The
// bars lie over the canvas, which keeps the whole central area.
void TestViewMenu::scrollBarsFollowView()
{
    QFETCH(QSize, picture);
    QFETCH(QString, change);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    const int barWidth = QScrollBar(Qt::Vertical).sizeHint().width();
    if (picture.width() < 0) {
        // The canvas's width before any bar shows, less half a bar.
        Canvas* probe = openPicture(QSize(10, 10));
        QVERIFY(probe);
        picture.setWidth(probe->width() + picture.width());
        QVERIFY(picture.width() > probe->width() - barWidth);
    }
    Canvas* canvas = openPicture(picture);
    QVERIFY(canvas);
    if (change.startsWith("fit"))
        windowdriver::press(window, Qt::Key_9, Qt::ControlModifier);
    if (change.endsWith("in"))
        windowdriver::press(window, Qt::Key_Equal, Qt::ControlModifier);
    if (change == "left")
        windowdriver::press(window, Qt::Key_Left);
    if (change == "far left")
        canvas->translate(QPointF(300, 0));
    QCOMPARE(canvas->size(), window->centralWidget()->size());

    QCOMPARE(!bar(Qt::Horizontal)->isHidden(), horizontal);
    QCOMPARE(!bar(Qt::Vertical)->isHidden(), vertical);
    const double zoom = canvas->zoomFactor();
    for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
        const bool across = axis == Qt::Horizontal;
        QScrollBar* shown = bar(axis);
        QScrollBar* other = bar(across ? Qt::Vertical : Qt::Horizontal);
        const int covered = other->isHidden() ? 0 : (across ? other->width() : other->height());
        const double seen = (across ? canvas->width() : canvas->height()) - covered;
        const double start = (across ? canvas->viewRect().x() : canvas->viewRect().y()) * zoom;
        const double end = (across ? picture.width() : picture.height()) * zoom;
        if (shown->isHidden()) {
            // The whole picture is seen.
            QVERIFY(start <= 0.5 && start + seen >= end - 0.5);
            continue;
        }
        QVERIFY(std::abs(shown->value() - start) <= 0.5);
        QCOMPARE(shown->pageStep(), int(seen));
        QVERIFY(std::abs(shown->minimum() - std::min(0.0, start)) <= 0.5);
        QVERIFY(std::abs(shown->maximum() - std::max(end - seen, start)) <= 0.5);
        // The bar lies along the far edge, over the canvas.
        const QRect place = shown->geometry();
        QCOMPARE(across ? place.bottom() : place.right(),
                 across ? canvas->height() - 1 : canvas->width() - 1);
        QCOMPARE(across ? place.width() : place.height(), int(seen));
    }
}

// Moving a bar pans: a page, a drag of the slider, a click on an arrow.
void TestViewMenu::scrollBarsPan()
{
    Canvas* canvas = openPicture(QSize(4000, 3000));
    QVERIFY(canvas);
    QScrollBar* across = bar(Qt::Horizontal);
    QScrollBar* down = bar(Qt::Vertical);
    QVERIFY(!across->isHidden() && !down->isHidden());

    const QRectF start = canvas->viewRect();
    across->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(canvas->viewRect().x() - start.x(), double(canvas->width() - down->width()));
    QCOMPARE(canvas->viewRect().y(), start.y());
    down->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(canvas->viewRect().y() - start.y(), -20.0);

    // A drag of the vertical slider by 40 pixels, as the style maps it.
    QStyleOptionSlider option;
    option.initFrom(down);
    option.orientation = Qt::Vertical;
    option.minimum = down->minimum();
    option.maximum = down->maximum();
    option.sliderPosition = down->value();
    option.sliderValue = down->value();
    option.pageStep = down->pageStep();
    option.singleStep = down->singleStep();
    const QRect handle = down->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, down);
    const QRect groove = down->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, down);
    const int value = QStyle::sliderValueFromPosition(down->minimum(), down->maximum(),
                                                      handle.top() + 40 - groove.top(),
                                                      groove.height() - handle.height());
    QTest::mousePress(down, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseMove(down, handle.center() + QPoint(0, 20));
    QTest::mouseMove(down, handle.center() + QPoint(0, 40));
    QTest::mouseRelease(down, Qt::LeftButton, Qt::NoModifier, handle.center() + QPoint(0, 40));
    QVERIFY(value > start.y() + 100);
    QCOMPARE(canvas->viewRect().y(), double(value));
    QCOMPARE(down->value(), value);
    // The view changed by the keys moves the bar.
    windowdriver::press(window, Qt::Key_Down);
    QCOMPARE(down->value(), qRound(canvas->viewRect().y()));
}

QTEST_MAIN(TestViewMenu)
#include "tst_shell_viewmenu.moc"
