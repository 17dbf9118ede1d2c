#include "canvas.h"
#include "canvasfixture.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "statusfields.h"
#include "texttool.h"
#include "toolbuttongrid.h"
#include "toolsettingfield.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QFontDialog>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <optional>

namespace {

// `angle` is in eighths of a degree, 120 for one notch of a common wheel. `pixels` is what a
// touchpad adds and stays null for a mouse.
void send_wheel(Canvas* canvas, const QPoint& pos, const QPoint& angle,
                Qt::KeyboardModifiers modifiers, const QPoint& pixels = QPoint())
{
    QWheelEvent event(QPointF(pos), QPointF(canvas->mapToGlobal(pos)), pixels, angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &event);
}

// An absolute tolerance, because zooming there and back leaves rounding errors in the last digits,
// and a relative one would be too strict near 0.
bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// The status text of the pixel at image position `p`.
QString pixel_text(const QPointF& p)
{
    // Rounds down rather than towards zero: -0.5 belongs to pixel -1, where a plain cast would
    // give 0.
    return QString("%1, %2").arg(int(std::floor(p.x()))).arg(int(std::floor(p.y())));
}

QString text_of(const QPointF& p)
{
    // Seventeen significant digits are enough to tell any two doubles apart, so a failure message
    // never shows two equal-looking points.
    return QString("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

} // namespace

// The mouse wheel on the canvas and the status-bar fields that follow the
// view and the pointer, in a real window with a new 800 x 600 document.
class TestDesktopView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlWheelKeepsPointUnderPointer_data();
    void ctrlWheelKeepsPointUnderPointer();
    void halfNotchesAddUp();
    void wheelScrollsByWheelSetting_data();
    void wheelScrollsByWheelSetting();
    void fractionalStepsAccumulate();
    void touchpadMovesWithFingers();

    void fieldsFollowPointerAndZoom();
    void pixelFieldEmptyOffImage();
    void fieldsEmptyWithoutDocument();
    void toolTextKeepsLeftPart();
    void toolSettingField_data();
    void toolSettingField();
    void toolSettingFieldFollowsFontDialog();
    void hintReturnsAfterMenuTip();
    void selectionAndColourFields_data();
    void selectionAndColourFields();
    void noFieldOverlapsAt800_data();
    void noFieldOverlapsAt800();

private:
    // Null when the window has no such child; fieldsFollowPointerAndZoom checks this before using
    // it.
    StatusFields* fields() const { return window->findChild<StatusFields*>(); }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
    // The window's document, fetched again for each test.
    Canvas* canvas = nullptr;
};

void TestDesktopView::init()
{
    fixture.emplace(WindowFixture::NewDocument, QSize(900, 700));
    window = fixture->window();
    QVERIFY(fixture->isReady());
    canvas = window->canvas();
    QVERIFY(canvas);
    QTRY_COMPARE(canvas->viewRect().size(), QSizeF(canvas->size()));
}

void TestDesktopView::cleanup()
{
    fixture.reset();
    // The canvas went with the window, so the pointer must not outlive this call.
    canvas = nullptr;
}

void TestDesktopView::ctrlWheelKeepsPointUnderPointer_data()
{
    // `level` is the zoom before the wheel turns. 2.25 and 4/9 are two notches in and out from
    // actual size, as one notch is a factor of 1.5.
    QTest::addColumn<double>("level");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("delta");

    QTest::newRow("actual size, notch in") << 1.0 << QPoint(100, 80) << 120;
    QTest::newRow("actual size, notch out near the corner") << 1.0 << QPoint(3, 5) << -120;
    QTest::newRow("zoomed in, notch out") << 2.25 << QPoint(500, 300) << -120;
    QTest::newRow("zoomed in, two notches in") << 2.25 << QPoint(17, 260) << 240;
    QTest::newRow("zoomed out, notch in") << 4.0 / 9.0 << QPoint(400, 20) << 120;
    QTest::newRow("zoomed out, half notch in") << 4.0 / 9.0 << QPoint(250, 333) << 60;
    QTest::newRow("zoomed in, half notch out") << 2.25 << QPoint(610, 90) << -60;
}

void TestDesktopView::ctrlWheelKeepsPointUnderPointer()
{
    QFETCH(double, level);
    QFETCH(QPoint, pos);
    QFETCH(int, delta);

    canvas->zoom(level);
    const QRectF before = canvas->viewRect();
    // The image point under the pointer before the zoom; afterwards the same widget position must
    // still map to it.
    const QPointF under = canvas->widgetToImage(pos);

    send_wheel(canvas, pos, QPoint(0, delta), Qt::ControlModifier);

    const QRectF after = canvas->viewRect();
    const QPointF still = canvas->widgetToImage(pos);
    QVERIFY2(near(still, under), qPrintable(text_of(still) + " moved from " + text_of(under)));
    // The factor grows by powers, so parts of a notch multiply up: 60 gives about 1.22, 120 gives
    // 1.5, 240 gives 2.25 and -120 gives about 0.67.
    const double factor = std::pow(1.5, delta / 120.0);
    // Zooming in makes the view narrower, so the old width is divided by the new one.
    QVERIFY(qFuzzyCompare(before.width() / after.width(), factor));
    // Square image pixels, as after a keyboard zoom.
    QVERIFY(qFuzzyCompare(after.height() / after.width(), double(canvas->height()) / canvas->width()));
    // The percentage is rounded to a whole number: half a notch in from 4/9 is about 54.43 and
    // shows as 54%.
    QCOMPARE(fields()->zoomText(),
             QString("%1%").arg(std::round(canvas->width() / after.width() * 100)));
}

void TestDesktopView::halfNotchesAddUp()
{
    // Two halves in make one full notch, 1.5. Then -40 and -80 make one notch out in unequal parts
    // and lead back to exactly 100%.
    const QPoint pos(300, 200);
    send_wheel(canvas, pos, QPoint(0, 60), Qt::ControlModifier);
    send_wheel(canvas, pos, QPoint(0, 60), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(canvas->width() / canvas->viewRect().width(), 1.5));
    send_wheel(canvas, pos, QPoint(0, -40), Qt::ControlModifier);
    send_wheel(canvas, pos, QPoint(0, -80), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(canvas->width() / canvas->viewRect().width(), 1.0));
    QCOMPARE(fields()->zoomText(), QString("100%"));
}

void TestDesktopView::wheelScrollsByWheelSetting_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("lines"); // the toolkit's wheel setting, lines per notch
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPointF>("notches"); // the view's move, in notches

    const QSize small(320, 240);
    const QSize photo(4000, 3000);
    const int none = int(Qt::NoModifier);
    QTest::newRow("small picture, 1:1, back scrolls down")
        << small << 1.0 << 3 << QPoint(0, -120) << none << QPointF(0, 1);
    QTest::newRow("photo, 1:1, back scrolls down") << photo << 1.0 << 3 << QPoint(0, -120) << none << QPointF(0, 1);
    QTest::newRow("small picture, 400 %, forward scrolls up")
        << small << 4.0 << 3 << QPoint(0, 120) << none << QPointF(0, -1);
    QTest::newRow("photo, 25 %, forward scrolls up")
        << photo << 0.25 << 3 << QPoint(0, 120) << none << QPointF(0, -1);
    QTest::newRow("photo, 400 %, shift, back scrolls right")
        << photo << 4.0 << 3 << QPoint(0, -120) << int(Qt::ShiftModifier) << QPointF(1, 0);
    QTest::newRow("small picture, 1:1, shift, forward scrolls left")
        << small << 1.0 << 3 << QPoint(0, 120) << int(Qt::ShiftModifier) << QPointF(-1, 0);
    QTest::newRow("photo, tilt wheel scrolls sideways")
        << photo << 1.0 << 3 << QPoint(-120, 0) << none << QPointF(1, 0);
    QTest::newRow("photo, two notches at once") << photo << 4.0 << 3 << QPoint(0, -240) << none << QPointF(0, 2);
    QTest::newRow("photo, five lines a notch") << photo << 1.0 << 5 << QPoint(0, -120) << none << QPointF(0, 1);
    QTest::newRow("small picture, one line a notch, 25 %")
        << small << 0.25 << 1 << QPoint(0, -120) << none << QPointF(0, 1);
}

// A notch moves the view by the toolkit's wheel setting in screen pixels,
// three lines of 20 pixels by default, whatever the picture's size and the
// zoom; the arrow keys keep their own step (16 pixels at the zoom at which the
// view spans the picture's width).
void TestDesktopView::wheelScrollsByWheelSetting()
{
    QFETCH(QSize, picture);
    QFETCH(double, zoom);
    QFETCH(int, lines);
    QFETCH(QPoint, angle);
    QFETCH(int, modifiers);
    QFETCH(QPointF, notches);

    window->setCanvas(new Canvas(filled_image(picture, 0xff808080)));
    canvas = window->canvas();
    QTRY_VERIFY(!canvas->viewRect().isEmpty());
    canvas->zoom(zoom);
    QVERIFY(qFuzzyCompare(canvas->zoomFactor(), zoom));
    const int setting = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(lines);
    const QRectF before = canvas->viewRect();
    send_wheel(canvas, QPoint(200, 200), angle, Qt::KeyboardModifiers(modifiers));
    QApplication::setWheelScrollLines(setting);
    const QRectF after = canvas->viewRect();
    QCOMPARE(after.size(), before.size());
    // In screen pixels, as the picture moves on the screen.
    const QPointF screen = (after.topLeft() - before.topLeft()) * zoom;
    QCOMPARE(screen, notches * (lines * 20));

    windowdriver::press(window, Qt::Key_Down);
    const double arrow = std::trunc(16 * after.width() / picture.width());
    QCOMPARE(canvas->viewRect().topLeft() - after.topLeft(), QPointF(0, arrow));
}

// The view moves by whole image pixels; the rest of a notch is kept for the
// next one, also across quarter notches. Here a notch is 10.75 image pixels.
void TestDesktopView::fractionalStepsAccumulate()
{
    canvas->zoom(60 / 10.75);
    QVERIFY(std::abs(60 * canvas->viewRect().width() / canvas->width() - 10.75) < 1e-6);

    const QPoint pos(10, 10);
    const QPointF start = canvas->viewRect().topLeft();
    send_wheel(canvas, pos, QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(canvas->viewRect().topLeft() - start, QPointF(0, 10));
    send_wheel(canvas, pos, QPoint(0, -120), Qt::NoModifier);
    QCOMPARE(canvas->viewRect().topLeft() - start, QPointF(0, 21));

    // Each quarter notch alone is less than 3 pixels.
    const QPointF middle = canvas->viewRect().topLeft();
    for (int i = 0; i < 4; ++i)
        send_wheel(canvas, pos, QPoint(0, -30), Qt::ShiftModifier);
    QCOMPARE(canvas->viewRect().topLeft() - middle, QPointF(10, 0));
}

// A touchpad's pixel delta moves the picture with the fingers.
void TestDesktopView::touchpadMovesWithFingers()
{
    const QPointF start = canvas->viewRect().topLeft();
    // Both deltas are given and the pixel delta wins: the view goes up by 30, so the picture comes
    // down with the fingers. The angle alone would be a fifth of a notch.
    send_wheel(canvas, QPoint(10, 10), QPoint(0, 24), Qt::NoModifier, QPoint(0, 30));
    QCOMPARE(canvas->viewRect().topLeft() - start, QPointF(0, -30));
    // Shift turns the vertical delta into a sideways one. The distance is again measured from the
    // start, so the earlier -30 is still in it.
    send_wheel(canvas, QPoint(10, 10), QPoint(0, -24), Qt::ShiftModifier, QPoint(0, -12));
    QCOMPARE(canvas->viewRect().topLeft() - start, QPointF(12, -30));
}

void TestDesktopView::fieldsFollowPointerAndZoom()
{
    StatusFields* status = fields();
    QVERIFY(status);
    QVERIFY(status->isVisible());
    QCOMPARE(status->sizeText(), QString("800 x 600"));
    QCOMPARE(status->zoomText(), QString("100%"));
    // Empty until the pointer has been over the canvas for the first time.
    QCOMPARE(status->pixelText(), QString());

    // Away from the centre on purpose: a zoom about the centre would leave a pointer placed there
    // on the same pixel.
    const QPoint pos = canvas->rect().center() + QPoint(60, 40);
    QTest::mouseMove(canvas, pos);
    // Waits until the canvas has handled the move; the field is valid only after that.
    QTRY_COMPARE(canvas->lastMousePos(), pos);
    const QPointF at = canvas->widgetToImage(pos);
    const QString expected = pixel_text(at);
    QCOMPARE(status->pixelText(), expected);

    // The wheel keeps the pixel under the pointer.
    send_wheel(canvas, pos, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(status->zoomText(), QString("150%"));
    QCOMPARE(status->pixelText(), expected);
    send_wheel(canvas, pos, QPoint(0, 120), Qt::ControlModifier);
    QCOMPARE(status->zoomText(), QString("225%"));

    // The keyboard zooms about the centre: the unmoved pointer is now over another pixel.
    windowdriver::press(window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(status->zoomText(), QString("150%"));
    const QPointF now = canvas->widgetToImage(pos);
    // At 225% the pointer is about 27 image pixels right of the centre, at 150% it is 40, so the
    // column must differ. Without this check the next comparison could pass on a stale text.
    QVERIFY(int(std::floor(now.x())) != int(std::floor(at.x())));
    QCOMPARE(status->pixelText(), pixel_text(now));
    QCOMPARE(status->sizeText(), QString("800 x 600"));
}

void TestDesktopView::pixelFieldEmptyOffImage()
{
    StatusFields* status = fields();
    // At 2/3 the 800 x 600 image leaves a grey margin around it.
    windowdriver::press(window, Qt::Key_Minus, Qt::ControlModifier);
    // 66.67 rounded.
    QCOMPARE(status->zoomText(), QString("67%"));
    const QRect shown = canvas->inverseView();
    // The image's place within the widget must leave more than two pixels free, or the point (1,
    // 1) used below would lie on the image.
    QVERIFY(shown.left() > 2 && shown.top() > 2);

    QTest::mouseMove(canvas, shown.center());
    QTRY_VERIFY(!status->pixelText().isEmpty());
    QTest::mouseMove(canvas, QPoint(1, 1));
    // Waiting for the field wouldn't do before this point: the position shows that the move has
    // really arrived.
    QTRY_COMPARE(canvas->lastMousePos(), QPoint(1, 1));
    QCOMPARE(status->pixelText(), QString());
    // The last widget pixel inside, then one past the right edge.
    const QPoint inside(shown.right() - 1, shown.center().y());
    QTest::mouseMove(canvas, inside);
    QTRY_COMPARE(canvas->lastMousePos(), inside);
    // One widget pixel covers 1.5 image pixels at this zoom, so the last columns, up to 799, can
    // be reached only to within a pixel or two.
    QVERIFY(canvas->widgetToImage(inside).x() > 797);
    QCOMPARE(status->pixelText(), pixel_text(canvas->widgetToImage(inside)));
    QTest::mouseMove(canvas, QPoint(shown.right() + 2, shown.center().y()));
    QTRY_COMPARE(status->pixelText(), QString());

    QTest::mouseMove(canvas, shown.center());
    QTRY_VERIFY(!status->pixelText().isEmpty());
    // Sent directly, so the pointer counts as gone although its last position was on the image.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    QCOMPARE(status->pixelText(), QString());
    // A view change while the pointer is away does not bring it back.
    windowdriver::press(window, Qt::Key_Left);
    QCOMPARE(status->pixelText(), QString());
}

void TestDesktopView::fieldsEmptyWithoutDocument()
{
    QTest::mouseMove(canvas, QPoint(50, 50));
    QTRY_VERIFY(!fields()->pixelText().isEmpty());
    windowdriver::press(window, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window->canvas());
    QCOMPARE(fields()->sizeText(), QString());
    QCOMPARE(fields()->zoomText(), QString());
    QCOMPARE(fields()->pixelText(), QString());
}

// A status bar hides its ordinary widgets while a message is shown but not its permanent ones. The
// fields must be of the second kind, since the tool's hint is such a message.
void TestDesktopView::toolTextKeepsLeftPart()
{
    windowdriver::press(window, Qt::Key_B);
    QCOMPARE(window->statusBar()->currentMessage(), QString("Resize brush with [ and ]"));
    QVERIFY(fields()->isVisible());
    QCOMPARE(fields()->sizeText(), QString("800 x 600"));
    // The fields sit to the right of the message.
    QVERIFY(fields()->geometry().left() > window->statusBar()->width() / 2);
}

void TestDesktopView::toolSettingField_data()
{
    // A tool letter, then keys typed with that tool, then the field's text.
    QTest::addColumn<Qt::Key>("tool");
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<QString>("text");
    using Keys = QList<Qt::Key>;
    // The pixel figure is twice the brush's size: 15 shows as 30 px.
    QTest::newRow("brush at start") << Qt::Key_B << Keys {} << QString("Brush 30 px · 100 %");
    QTest::newRow("brush larger, 70 %") << Qt::Key_B << Keys {Qt::Key_BracketRight, Qt::Key_7}
                                        << QString("Brush 40 px · 70 %");
    // Steps are finer going down: two presses take the figure from 30 to 26, while a single one
    // upwards adds 10.
    QTest::newRow("brush smaller") << Qt::Key_B << Keys {Qt::Key_BracketLeft, Qt::Key_BracketLeft}
                                   << QString("Brush 26 px · 100 %");
    QTest::newRow("text at start") << Qt::Key_T << Keys {} << QString("Text 72 pt · 100 %");
    QTest::newRow("text larger, 30 %") << Qt::Key_T << Keys {Qt::Key_BracketRight, Qt::Key_3}
                                       << QString("Text 74 pt · 30 %");
    QTest::newRow("wand at start") << Qt::Key_W << Keys {} << QString("Wand tolerance 64");
    QTest::newRow("wand lower") << Qt::Key_W << Keys {Qt::Key_BracketLeft, Qt::Key_BracketLeft}
                                << QString("Wand tolerance 62");
    // This tool and the next three have no setting to show, so the field must be empty and not
    // keep the brush's text.
    QTest::newRow("move") << Qt::Key_V << Keys {} << QString();
    QTest::newRow("eyedropper") << Qt::Key_I << Keys {} << QString();
    QTest::newRow("marquee") << Qt::Key_M << Keys {} << QString();
    QTest::newRow("lasso") << Qt::Key_L << Keys {} << QString();
}

void TestDesktopView::toolSettingField()
{
    QFETCH(Qt::Key, tool);
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QString, text);
    auto* field = window->findChild<ToolSettingField*>();
    QVERIFY(field);
    QVERIFY(field->isVisible());
    // The brush is the tool of a new document.
    QCOMPARE(field->text(), QString("Brush 30 px · 100 %"));
    windowdriver::press(window, tool);
    for (Qt::Key key : keys)
        windowdriver::press(window, key);
    QCOMPARE(field->text(), text);
    // Each tool keeps its settings: back to the brush shows the brush's.
    windowdriver::press(window, Qt::Key_B);
    QVERIFY(field->text().startsWith("Brush "));
    // Tool buttons keep their tooltips.
    QCOMPARE(window->findChild<ToolButtonGrid*>()->toolButtons().at(1)->toolTip(), QString("Brush (B)"));
}

void TestDesktopView::toolSettingFieldFollowsFontDialog()
{
    auto* field = window->findChild<ToolSettingField*>();
    windowdriver::press(window, Qt::Key_T);
    windowdriver::answerNext("QFontDialog", [](QWidget* modal) {
        auto* dialog = static_cast<QFontDialog*>(modal);
        QFont font = dialog->currentFont();
        // Only the size changes; the opacity isn't part of the font and stays at 100 % in the
        // field.
        font.setPointSize(20);
        dialog->setCurrentFont(font);
        dialog->accept();
    });
    windowdriver::press(window, Qt::Key_F);
    // The tool is checked as well as the field, so a field that changed on its own would not pass.
    QCOMPARE(static_cast<TextTool*>(window->toolNamed("text"))->font().pointSize(), 20);
    QCOMPARE(field->text(), QString("Text 20 pt · 100 %"));
}

void TestDesktopView::hintReturnsAfterMenuTip()
{
    const QString hint("Resize brush with [ and ]");
    QCOMPARE(window->statusBar()->currentMessage(), hint);
    // What a menu sends while an entry is under the pointer, and after.
    QStatusTipEvent tip("Opens a picture");
    // Sent to the window itself, where a menu's tips end up, and shown in place of the hint.
    QApplication::sendEvent(window, &tip);
    QCOMPARE(window->statusBar()->currentMessage(), QString("Opens a picture"));
    // An empty tip means that the entry was left. It must bring back the hint rather than a blank
    // status bar.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(window, &gone);
    QCOMPARE(window->statusBar()->currentMessage(), hint);

    // The same through a real menu: hovering its entries, then closing it.
    QMenu* file = window->menuBar()->actions().first()->menu();
    // popup() returns at once, unlike exec(), so the test can go on to move the mouse over the
    // open menu.
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(file->actions().first()).center());
    QTest::mouseMove(file, file->actionGeometry(file->actions().at(1)).center());
    file->close();
    // Closing the menu may clear its tip a little later, so the hint is waited for.
    QTRY_COMPARE(window->statusBar()->currentMessage(), hint);

    // A tool without a hint leaves none to come back.
    windowdriver::press(window, Qt::Key_V);
    // The same two events as before: after the second one the message must be empty, not the
    // brush's old hint.
    QApplication::sendEvent(window, &tip);
    QApplication::sendEvent(window, &gone);
    QCOMPARE(window->statusBar()->currentMessage(), QString());
}

void TestDesktopView::selectionAndColourFields_data()
{
    QTest::addColumn<Qt::Key>("tool");
    QTest::addColumn<QPoint>("from"); // widget positions of the drag
    QTest::addColumn<QPoint>("to");
    QTest::newRow("marquee") << Qt::Key_M << QPoint(120, 90) << QPoint(301, 250);
    QTest::newRow("marquee, dragged up and left") << Qt::Key_M << QPoint(400, 300) << QPoint(133, 111);
    QTest::newRow("marquee, past the picture") << Qt::Key_M << QPoint(-40, -30) << QPoint(90, 60);
    QTest::newRow("lasso") << Qt::Key_L << QPoint(150, 100) << QPoint(320, 260);
}

// While a selection tool drags, the selection field shows the shape's
// bounding box; after the release, the selection's; without one it is
// hidden. The colour field shows the pixel under the pointer.
void TestDesktopView::selectionAndColourFields()
{
    QFETCH(Qt::Key, tool);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    StatusFields* status = fields();
    canvas->zoom(2);
    canvas->image().fill(0xff336699);
    reinterpret_cast<quint32*>(canvas->image().scanLine(200))[300] = qPremultiply(qRgba(0x10, 0x80, 0xf0, 0x40));
    canvas->updateAll();
    QVERIFY(status->selectionText().isEmpty());
    windowdriver::press(window, tool);

    // Round the rectangle from `from` to `to`, ending at `to`.
    send_mouse(canvas, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send_mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& corner : {QPoint(to.x(), from.y()), QPoint(from.x(), to.y()), to})
        send_mouse(canvas, QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton);
    const QString dragging = status->selectionText();
    QVERIFY(!dragging.isEmpty());
    QVERIFY(status->findChildren<QLabel*>().first()->isVisible());
    send_mouse(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const QRect selected = canvas->maskRegion().boundingRect();
    QVERIFY(!selected.isEmpty());
    const QString shown = QString("Selection %1 x %2 at %3, %4")
                              .arg(selected.width()).arg(selected.height()).arg(selected.x()).arg(selected.y());
    QCOMPARE(status->selectionText(), shown);
    if (tool == Qt::Key_M) {
        // The marquee's shape is the rectangle it selects.
        QCOMPARE(dragging, shown);
    } else {
        // The lasso's outline reaches at most a pixel past what it fills.
        const QStringList parts = dragging.split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts);
        QCOMPARE(parts.size(), 4);
        const QRect outline(parts[2].toInt(), parts[3].toInt(), parts[0].toInt(), parts[1].toInt());
        QVERIFY2(outline.adjusted(-1, -1, 1, 1).contains(selected) && selected.adjusted(-1, -1, 1, 1).contains(outline),
                 qPrintable(dragging + " for " + shown));
    }

    // The colour under the pointer, with its alpha when not opaque.
    const QPoint opaque = canvas->imageToWidget(10, 20).toPoint() + QPoint(1, 1);
    send_mouse(canvas, QEvent::MouseMove, opaque, Qt::NoButton, Qt::NoButton);
    QCOMPARE(status->colourText(), QString("#336699"));
    const QPoint translucent = canvas->imageToWidget(300, 200).toPoint() + QPoint(1, 1);
    send_mouse(canvas, QEvent::MouseMove, translucent, Qt::NoButton, Qt::NoButton);
    const QColor under = QColor::fromRgba(qUnpremultiply(canvas->image().pixel(300, 200)));
    QVERIFY(std::abs(under.red() - 0x10) <= 2 && std::abs(under.blue() - 0xf0) <= 2);
    QCOMPARE(status->colourText(), QString("%1, alpha 64").arg(under.name()));
    // Off the picture, and after the pointer left, no colour.
    send_mouse(canvas, QEvent::MouseMove, canvas->imageToWidget(-5, -5).toPoint(), Qt::NoButton, Qt::NoButton);
    QCOMPARE(status->colourText(), QString());

    // No selection, no field.
    windowdriver::press(window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(status->selectionText(), QString());
    QVERIFY(!status->findChildren<QLabel*>().first()->isVisible());
}

void TestDesktopView::noFieldOverlapsAt800_data()
{
    QTest::addColumn<Qt::Key>("tool");
    QTest::addColumn<bool>("selected");
    QTest::newRow("wand") << Qt::Key_W << false;
    QTest::newRow("wand, with a selection") << Qt::Key_W << true;
    QTest::newRow("marquee, with a selection") << Qt::Key_M << true;
    QTest::newRow("text") << Qt::Key_T << false;
    QTest::newRow("brush, with a selection") << Qt::Key_B << true;
}

// At the narrowest usual window the fields sit side by side, each showing
// its whole text, and the message stops short of them, with room to spare.
void TestDesktopView::noFieldOverlapsAt800()
{
    QFETCH(Qt::Key, tool);
    QFETCH(bool, selected);
    window->resize(800, 500);
    QTRY_COMPARE(window->width(), 800);
    windowdriver::press(window, tool);
    if (selected)
        select_rect(canvas, QRect(10, 20, 4321, 1234));
    canvas->image().fill(qPremultiply(qRgba(0x12, 0x34, 0x56, 0x78)));
    send_mouse(canvas, QEvent::MouseMove, QPoint(101, 102), Qt::NoButton, Qt::NoButton);
    QVERIFY(!fields()->pixelText().isEmpty());
    QVERIFY(fields()->colourText().contains("alpha"));
    QStatusBar* bar = window->statusBar();
    QTRY_VERIFY(!bar->currentMessage().isEmpty() || tool == Qt::Key_T);
    // The layouts take the fields' new texts into account (the inner one first).
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QList<QWidget*> shown;
    if (!window->findChild<ToolSettingField*>()->text().isEmpty())
        shown << window->findChild<ToolSettingField*>();
    for (QLabel* label : fields()->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            shown << label;
    QVERIFY(shown.size() >= 4);
    int left = bar->width();
    for (int i = 0; i < shown.size(); ++i) {
        const auto* label = static_cast<QLabel*>(shown[i]);
        const QRect place(label->mapTo(bar, QPoint(0, 0)), label->size());
        left = std::min(left, place.left());
        QVERIFY2(bar->rect().contains(place), qPrintable(label->text()));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->text() + " is cut"));
        for (int j = 0; j < i; ++j) {
            const QRect other(shown[j]->mapTo(bar, QPoint(0, 0)), shown[j]->size());
            QVERIFY2(!place.intersects(other), qPrintable(label->text() + " overlaps another field"));
        }
    }
    // The message's ink, as drawn, ends at least two spaces before the first field.
    const QImage with = bar->grab().toImage();
    const QString message = bar->currentMessage();
    bar->clearMessage();
    const QImage without = bar->grab().toImage();
    bar->showMessage(message);
    const int room = 2 * bar->fontMetrics().horizontalAdvance(' ');
    for (int y = 0; y < with.height(); ++y)
        for (int x = std::max(0, left - room); x < left; ++x)
            QVERIFY2(with.pixel(x, y) == without.pixel(x, y),
                     qPrintable(QString("message at (%1, %2), the first field at %3").arg(x).arg(y).arg(left)));
    if (!message.isEmpty())
        QVERIFY(with.copy(0, 0, left - room, with.height()) != without.copy(0, 0, left - room, with.height()));
}

QTEST_MAIN(TestDesktopView)
#include "tst_shell_statusbar.moc"
