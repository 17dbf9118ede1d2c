/*
 * Drives a real main window through layer work and checks the document, the dock and the files
 * that result. A test gets a new window from init(), usually loads known pictures with
 * openTwoLayers(), acts through keys, menu entries or mouse clicks, and then compares pixels,
 * names and undo counts. Dialogs are modal, so the answer to one is registered before the key or
 * action that opens it. Layers are indexed from the bottom, while the dock lists them from the
 * top, so the same layer has a different number in each.
 */
#include "autosaver.h"
#include "canvas.h"
#include "document.h"
#include "handmadeora.h"
#include "canvasfixture.h"
#include "handmadepictures.h"
#include "layerpropertiesdialog.h"
#include "samplegrid.h"
#include "layerswidget.h"
#include "mainwindow.h"
#include "recoverunsavedwork.h"
#include "recoveryfixture.h"
#include "selectrect.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <optional>

// The layers through the window: the Layers menu's keys and greying, the
// layers dock, the properties dialog, and which layer the other menus, the
// tools and Save act on.
class TestShellLayers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuKeysAndGreying();
    void dockShowsAndChangesTheStack();
    void dockThumbnailFollowsEdits();
    void dockThumbnailIsFramed_data();
    void dockThumbnailIsFramed();
    void activeRowShowsItsThumbnailUntinted();
    void dockWithoutPictureShowsNoValues();
    void canvasShowsEveryEditOfALayer();
    void dockSitsUnderTheColourDockAndIsRemembered();
    void propertiesShowLiveAndCancelRestores();
    void importFromFileAddsALayerOnTop();
    void imageCommandsChangeEveryLayer_data();
    void imageCommandsChangeEveryLayer();
    void brushAndFilterWriteTheActiveLayerInsideTheSelection();
    void copyCopyMergedAndPasteIntoNewLayer();
    void eyedropperTakesTheShownColourWandReadsTheActiveLayer();
    void largePasteExpandsEveryLayer();
    void filterPreviewShowsTheLayersComposited();
    void flatSaveAsksToFlatten();
    void openRasterSaveAndOpenKeepTheStack();
    void openRasterWarningsAndRefusals();
    void recoveryKeepsTheLayers();

private:
    // Control is the default modifier because menu shortcuts are the common case; single-key
    // commands such as B, W or F4 must pass Qt::NoModifier.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        windowdriver::press(window, key, modifiers);
    }
    // Asks the canvas afresh on each call, since opening a file or closing the picture changes
    // what the window holds. Not to be called while window->canvas() is null.
    Document* document() const { return window->canvas()->document(); }
    QStringList names() const
    {
        QStringList list;
        for (const Layer& layer : document()->layers())
            list << layer.name;
        return list;
    }
    QAction* action(const QString& text) const { return windowdriver::menuAction(window, text); }
    // Opens `bottom` and adds `top` over it as "Top", active.
    bool openTwoLayers(const QImage& bottom, const QImage& top)
    {
        // The layer is added only if the picture opened. After success the undo count already
        // includes this setup, so tests measure steps from a count taken afterwards.
        return fixture->openPicture(bottom) && document()->addLayer(top, "Top");
    }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

namespace {

// Takes the pixel as stored, with the colour already multiplied by alpha: half-opaque red is
// 0x80800000, not 0x80ff0000. No colour channel may exceed the alpha.
QImage filled(const QSize& size, QRgb premultiplied)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultiplied);
    return image;
}

// Reads the stored 32-bit value. QImage::pixel() would undo the premultiplication and so hide
// rounding differences; the image must have a 32-bit format and (x, y) must lie inside it, as
// nothing is checked here.
QRgb raw(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// Whether every channel of `actual` is within `tolerance` of `expected`.
bool near(QRgb actual, QRgb expected, int tolerance)
{
    // Used where blending rounds: half of 255 is 127.5, so both 0x7f and 0x80 have to pass, which
    // a tolerance of 1 allows.
    return std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance
        && std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

// Empty when `actual` has the layers of `expected`: names, visibility, blend
// modes and pixels alike, opacities within what a file's three decimals keep.
QString stack_difference(const QList<Layer>& actual, const QList<Layer>& expected)
{
    // Compared first, because the loop below indexes both lists by the same number.
    if (actual.size() != expected.size())
        return QString("%1 layers, expected %2").arg(actual.size()).arg(expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const Layer& a = actual[i];
        const Layer& e = expected[i];
        // An opacity of 1/3 written as 0.333 comes back about 0.00033 away, inside the 0.001
        // allowed; a slip of a whole percent, 0.01, is reported.
        if (a.name != e.name || a.visible != e.visible || qAbs(a.opacity - e.opacity) >= 0.001
            || a.blendMode != e.blendMode)
            return QString("layer %1 is \"%2\" %3 %4 %5").arg(i).arg(a.name).arg(a.visible).arg(a.opacity).arg(int(a.blendMode));
        const QString pixels = testutil::imageDifference(a.image, e.image);
        if (!pixels.isEmpty())
            return QString("layer %1: %2").arg(i).arg(pixels);
    }
    return QString();
}

// The point is in the coordinates of the list's viewport, so clicks at it must be sent to
// list->viewport(), not to the list itself.
QPoint row_centre(QListWidget* list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

} // namespace

void TestShellLayers::init()
{
    // The size passed is not that of the picture: the new document is 800 x 600, which several
    // tests below count on.
    fixture.emplace(WindowFixture::NewDocument, QSize(1000, 700));
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestShellLayers::cleanup()
{
    fixture.reset();
}

void TestShellLayers::menuKeysAndGreying()
{
    QAction* remove = action("Delete Layer");
    QAction* merge = action("Merge Layer Down");
    QAction* flatten = action("Flatten");
    QAction* up = action("Move Layer Up");
    QAction* down = action("Move Layer Down");
    // Reads the five states anew at each call, in the order delete, merge, flatten, up, down; the
    // expected lists below follow that order.
    const auto enabled = [&]() {
        return QList<bool>{remove->isEnabled(), merge->isEnabled(), flatten->isEnabled(), up->isEnabled(),
                           down->isEnabled()};
    };
    QCOMPARE(names(), QStringList({"Background"}));
    // A single layer can be neither deleted, merged, flattened nor moved, so the five entries are
    // grey.
    QCOMPARE(enabled(), QList<bool>({false, false, false, false, false}));
    // The new document may have a count of its own, so later counts are relative to this one.
    const int steps = document()->undoCount();

    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(), QStringList({"Background", "Layer 2"}));
    QCOMPARE(document()->activeLayer(), 1);
    COMPARE_IMAGES(document()->layerImage(), filled(QSize(800, 600), 0));
    // The new layer is on top: only moving up is grey. In the middle of three layers, further
    // down, nothing is grey.
    QCOMPARE(enabled(), QList<bool>({true, true, true, false, true}));

    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(), QStringList({"Background", "Layer 2", "Layer 2 copy"}));
    down->trigger();
    QCOMPARE(names(), QStringList({"Background", "Layer 2 copy", "Layer 2"}));
    // The active layer moves with its content: the copy was at index 2, now sits at 1, and is
    // still the active one.
    QCOMPARE(document()->activeLayer(), 1);
    QCOMPARE(enabled(), QList<bool>({true, true, true, true, true}));
    up->trigger();
    QCOMPARE(document()->activeLayer(), 2);
    QCOMPARE(enabled(), QList<bool>({true, true, true, false, true}));
    press(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(), QStringList({"Background", "Layer 2"}));
    press(Qt::Key_M);
    QCOMPARE(names(), QStringList({"Background"}));
    QCOMPARE(enabled(), QList<bool>({false, false, false, false, false}));
    // Six commands, one step each: new, duplicate, down, up, delete, merge. Selecting layers or
    // asking for states adds none.
    QCOMPARE(document()->undoCount(), steps + 6);

    // Undo walks every command back, redo forward again.
    for (const QStringList& expected : {QStringList{"Background", "Layer 2"},
                                        QStringList{"Background", "Layer 2", "Layer 2 copy"},
                                        QStringList{"Background", "Layer 2 copy", "Layer 2"},
                                        QStringList{"Background", "Layer 2", "Layer 2 copy"},
                                        QStringList{"Background", "Layer 2"}, QStringList{"Background"}}) {
        press(Qt::Key_Z);
        QCOMPARE(names(), expected);
    }
    // Two redos replay the new layer and its duplicate. The active layer and the greying have to
    // follow the redone stack too, not only the names.
    press(Qt::Key_R);
    press(Qt::Key_R);
    QCOMPARE(names(), QStringList({"Background", "Layer 2", "Layer 2 copy"}));
    QCOMPARE(document()->activeLayer(), 2);
    QCOMPARE(enabled(), QList<bool>({true, true, true, false, true}));
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(names(), QStringList({"Background"}));
}

void TestShellLayers::dockShowsAndChangesTheStack()
{
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dock = window->findChild<LayersWidget*>();
    QVERIFY(dock);
    auto* list = dock->findChild<QListWidget*>();
    auto* opacity = dock->findChild<QSpinBox*>();
    auto* mode = dock->findChild<QComboBox*>();
    QVERIFY(list && opacity && mode);
    // Joins name and check mark into one string per row, so that a single comparison covers order,
    // names and visibility.
    const auto rows = [list]() {
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown << list->item(row)->text() + (list->item(row)->checkState() == Qt::Checked ? "" : " (hidden)");
        return shown;
    };
    // Top first; the current row is the active layer.
    QCOMPARE(rows(), QStringList({"Layer 3", "Layer 2", "Background"}));
    QCOMPARE(list->currentRow(), 0);

    // With three layers, row r shows layer 2 - r: clicking row 2 makes layer 0 active, and Up then
    // goes to row 1, which is layer 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row_centre(list, 2));
    QCOMPARE(document()->activeLayer(), 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(document()->activeLayer(), 1);

    const int steps = document()->undoCount();
    // Space toggles the check mark of the current row, which has to hide the layer in the document
    // as well.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(rows(), QStringList({"Layer 3", "Layer 2 (hidden)", "Background"}));
    QVERIFY(!document()->layers()[1].visible);
    QTest::keyClick(list, Qt::Key_F2);
    // The line edit exists only while a name is being edited, so it is looked up after F2.
    auto* editor = list->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Sky");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor's answer is committed on the next event-loop pass.
    QTRY_COMPARE(document()->layers()[1].name, QString("Sky"));
    QCOMPARE(rows(), QStringList({"Layer 3", "Sky (hidden)", "Background"}));

    opacity->setFocus();
    // Selecting the old value makes the typed digits replace it. The box counts in percent and the
    // layer in fractions, hence 40 against 0.4.
    opacity->selectAll();
    QTest::keyClicks(opacity, "40");
    QTest::keyClick(opacity, Qt::Key_Return);
    QCOMPARE(document()->layers()[1].opacity, 0.4);
    mode->setFocus();
    // One step down from Normal is Multiply. The entries are in the order of the BlendMode values,
    // which is why an index can be compared with int(BlendMode::Normal) below.
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(document()->layers()[1].blendMode, BlendMode::Multiply);
    // Hiding, renaming, opacity and mode are one step each. The undos that follow take them back
    // in reverse: mode, opacity, name, visibility.
    QCOMPARE(document()->undoCount(), steps + 4);

    press(Qt::Key_Z);
    QCOMPARE(mode->currentIndex(), int(BlendMode::Normal));
    press(Qt::Key_Z);
    QCOMPARE(opacity->value(), 100);
    press(Qt::Key_Z);
    QCOMPARE(rows(), QStringList({"Layer 3", "Layer 2 (hidden)", "Background"}));
    press(Qt::Key_Z);
    QCOMPARE(rows(), QStringList({"Layer 3", "Layer 2", "Background"}));
    // The undos rebuild what the rows show but must keep the row of the active layer current.
    QCOMPARE(list->currentRow(), 1);

    // The buttons are the menu's commands.
    auto* add = dock->findChildren<QToolButton*>().value(0);
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);
    // The new layer goes directly above the active one, not on top of the stack: Layer 2 was
    // active in row 2's neighbour above Background, so Layer 4 takes row 1 and Layer 3 stays at
    // row 0.
    QCOMPARE(rows(), QStringList({"Layer 3", "Layer 4", "Layer 2", "Background"}));
    QCOMPARE(list->currentRow(), 1);
    // Taking the canvas away must also empty the list, or its rows would refer to layers that are
    // no longer shown.
    fixture->window()->setCanvas(nullptr);
    QCOMPARE(list->count(), 0);
    QVERIFY(!dock->isEnabled());
}

void TestShellLayers::dockThumbnailFollowsEdits()
{
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto* list = window->findChild<LayersWidget*>()->findChild<QListWidget*>();
    // Samples the middle of the thumbnail, clear of its frame and of the empty bands that a
    // picture wider than high leaves above and below.
    const auto centre = [list]() {
        const int edge = LayersWidget::thumbnailEdge;
        return list->item(0)->icon().pixmap(edge, edge).toImage().pixel(edge / 2, edge / 2);
    };
    const QRgb before = centre();
    DocumentEdit edit = document()->edit(QRect(0, 0, 800, 600));
    QVERIFY(edit.paint(QRect(0, 0, 800, 600), [](QPainter& painter) { painter.fillRect(0, 0, 800, 600, Qt::red); }));
    edit.end();
    // Waits instead of comparing at once, so the thumbnail may be redrawn some time after the edit
    // ends.
    QVERIFY(QTest::qWaitFor([&]() { return centre() == 0xffff0000; }));
    // Guards the test itself: had the thumbnail been red beforehand, the wait would prove nothing.
    QVERIFY(before != 0xffff0000);
}

void TestShellLayers::dockThumbnailIsFramed_data()
{
    QTest::addColumn<bool>("transparent"); // a new, empty layer rather than the white background
    QTest::newRow("white") << false;
    QTest::newRow("transparent") << true;
}

// A layer's thumbnail can be told from the list's background however light
// the layer is: the picture's bounds are a closed line of pixels far from
// the background's colour, its size the picture's, fitted to the thumbnail.
void TestShellLayers::dockThumbnailIsFramed()
{
    QFETCH(bool, transparent);
    const QSize size = document()->size();
    // The added layer becomes the topmost one, so item 0 below is the clear layer in this case and
    // the white background in the other.
    if (transparent)
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    else
        QCOMPARE(raw(document()->layers()[0].image, size.width() / 2, size.height() / 2), 0xffffffffu);
    auto* list = window->findChild<LayersWidget*>()->findChild<QListWidget*>();
    const int edge = LayersWidget::thumbnailEdge;
    const QImage icon = list->item(0)->icon().pixmap(edge, edge).toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor base = list->palette().color(QPalette::Base);
    // Counts a pixel as visible when it is opaque and at least one channel is 48 or more away from
    // the list's background. One channel is enough, so a coloured line passes as well as a grey
    // one.
    const auto seen = [&](int x, int y) {
        const QRgb pixel = icon.pixel(x, y);
        return qAlpha(pixel) == 255
            && (std::abs(qRed(pixel) - base.red()) >= 48 || std::abs(qGreen(pixel) - base.green()) >= 48
                || std::abs(qBlue(pixel) - base.blue()) >= 48);
    };
    // Grows from an empty rectangle by one pixel at a time, and ends as the smallest rectangle
    // around the visible pixels.
    QRect bounds;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (seen(x, y))
                bounds |= QRect(x, y, 1, 1);
    QVERIFY(!bounds.isEmpty());
    // Fitted with a pixel of frame on each side: the width fills the edge.
    const double insideHeight = (edge - 2) * double(size.height()) / size.width();
    QCOMPARE(bounds.width(), edge);
    // For an 800 x 600 picture and an edge of 64, the inside is 62 x 46.5 and the frame adds 2,
    // giving 48.5: heights of 48 and 49 pass, whichever way the rounding goes.
    QVERIFY2(std::abs(bounds.height() - (insideHeight + 2)) <= 1, qPrintable(QString::number(bounds.height())));
    // The picture is centred in the square icon, within a pixel for odd leftovers.
    QVERIFY(std::abs(bounds.center().y() - edge / 2) <= 1);
    // The bounds alone would accept a few scattered pixels. Walking the top and bottom rows here,
    // and the two side columns next, shows that the line has no gap.
    for (int x = bounds.left(); x <= bounds.right(); ++x)
        QVERIFY2(seen(x, bounds.top()) && seen(x, bounds.bottom()), qPrintable(QString::number(x)));
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        QVERIFY2(seen(bounds.left(), y) && seen(bounds.right(), y), qPrintable(QString::number(y)));
}

// The active layer's row is drawn highlighted, but its thumbnail keeps the
// layer's own colours: a red layer shows pure red pixels in the list.
void TestShellLayers::activeRowShowsItsThumbnailUntinted()
{
    auto* list = window->findChild<LayersWidget*>()->findChild<QListWidget*>();
    const QSize size = document()->size();
    DocumentEdit edit = document()->edit(QRect(QPoint(0, 0), size));
    const QRect whole(QPoint(0, 0), size);
    QVERIFY(edit.paint(whole, [whole](QPainter& painter) { painter.fillRect(whole, Qt::red); }));
    edit.end();
    QCOMPARE(list->currentRow(), 0);
    const int edge = LayersWidget::thumbnailEdge;
    // The icon has to be red before the list is painted; a grab taken earlier could show the old
    // white thumbnail and fail for the wrong reason.
    QVERIFY(QTest::qWaitFor([&]() {
        return list->item(0)->icon().pixmap(edge, edge).toImage().pixel(edge / 2, edge / 2) == 0xffff0000;
    }));

    // Grabs what the list really paints, since the tint of a selected row is applied while drawing
    // and does not show in the icon itself.
    const QImage shown = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect row = list->visualItemRect(list->item(0));
    int red = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            red += shown.pixel(x, y) == 0xffff0000;
    // The picture's part of the thumbnail: (edge - 2) wide, in its proportions.
    const int area = (edge - 2) * (edge - 2) * size.height() / size.width();
    // For 800 x 600 and an edge of 64 the area is 62 * 62 * 600 / 800 = 2883 pixels, of which 2594
    // must be pure red. The slack of a tenth leaves room for rounding and the edges; a tinted
    // thumbnail would have next to none.
    QVERIFY2(red >= area * 9 / 10, qPrintable(QString("%1 red pixels, expected about %2").arg(red).arg(area)));
}

// With no picture open (at start, or while one is read), the dock is greyed
// and shows no opacity or mode that could be taken for a layer's.
void TestShellLayers::dockWithoutPictureShowsNoValues()
{
    auto* dock = window->findChild<LayersWidget*>();
    auto* opacity = dock->findChild<QSpinBox*>();
    auto* mode = dock->findChild<QComboBox*>();
    // Works on a copy: the document changes only through setLayerProperties(), which also brings
    // the dock up to date.
    Layer properties = document()->layers()[0];
    // Values other than the defaults, so that anything left over from this layer can be told from
    // 100 % and Normal.
    properties.opacity = 0.3;
    properties.blendMode = BlendMode::Screen;
    QVERIFY(document()->setLayerProperties(0, properties));
    QCOMPARE(opacity->text(), QString("30 %"));
    window->setCanvas(nullptr);
    QVERIFY(!dock->isEnabled());
    QCOMPARE(opacity->text(), QString());
    QCOMPARE(mode->currentText(), QString());

    // A window that has never had a picture takes another path to the same state than one whose
    // canvas was removed, so both are checked.
    MainWindow fresh;
    auto* freshDock = fresh.findChild<LayersWidget*>();
    QVERIFY(!freshDock->isEnabled());
    QCOMPARE(freshDock->findChild<QSpinBox*>()->text(), QString());
    QCOMPARE(freshDock->findChild<QComboBox*>()->currentText(), QString());

    // The next picture shows its layer's values again.
    windowdriver::press(window, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(window->canvas());
    // The box was blank in between; it must now show the new layer's own value, not the 30 % set
    // above.
    QCOMPARE(opacity->text(), QString("100 %"));
    QCOMPARE(mode->currentText(), QString("Normal"));
}

void TestShellLayers::canvasShowsEveryEditOfALayer()
{
    // Repaints of the same picture come from the canvas's kept frame: a
    // small edit of a layer must still reach the screen, frame after frame.
    const QSize size(200, 150);
    QVERIFY(openTwoLayers(filled(size, 0xffffffff), filled(size, 0)));
    Canvas* canvas = window->canvas();
    QImage frame(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    // Rendered twice so that the second pass can be served from the kept frame before the first
    // edit is made.
    canvas->render(&frame);
    canvas->render(&frame);
    // Three different colours on the same spot: a frame left over from the previous round would
    // show the wrong one.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green)}) {
        const QRect dab(90, 70, 3, 3);
        DocumentEdit edit = document()->edit(dab);
        QVERIFY(edit.paint(dab, [&](QPainter& painter) { painter.fillRect(dab, colour); }));
        edit.end();
        canvas->render(&frame);
        canvas->render(&frame);
        // Pixel (91, 71) is the middle of the 3 x 3 dab, which covers 90 to 92 across and 70 to 72
        // down, so rounding in the mapping to the widget cannot land outside it.
        const QPoint shown = canvas->imageToWidget(QPoint(91, 71)).toPoint();
        QCOMPARE(QColor(frame.pixel(shown)), colour);
    }
}

void TestShellLayers::dockSitsUnderTheColourDockAndIsRemembered()
{
    auto* layers = window->findChild<QDockWidget*>("layers");
    auto* colour = window->findChild<QDockWidget*>("colour");
    QVERIFY(layers && colour);
    QCOMPARE(window->dockWidgetArea(layers), Qt::RightDockWidgetArea);
    QCOMPARE(window->dockWidgetArea(colour), Qt::RightDockWidgetArea);
    // Both docks are in the right area, so this comparison is what tells under from above.
    QVERIFY(layers->geometry().top() >= colour->geometry().bottom());
    QCOMPARE(layers->windowTitle(), QString("Layers"));

    layers->setFloating(true);
    // Marks the picture as unchanged so that close() has no reason to ask about saving.
    window->canvas()->setChanged(false);
    QVERIFY(window->close());
    // Built after the first window has closed, so it starts with the layout left at closing: only
    // the layers dock floats, which shows that the two are remembered separately.
    MainWindow fresh;
    QVERIFY(fresh.findChild<QDockWidget*>("layers")->isFloating());
    QVERIFY(!fresh.findChild<QDockWidget*>("colour")->isFloating());
}

void TestShellLayers::propertiesShowLiveAndCancelRestores()
{
    const QSize size(40, 30);
    QVERIFY(openTwoLayers(filled(size, 0xffffffff), filled(size, 0xffff0000)));
    const int steps = document()->undoCount();
    bool answered = false;
    // Cancel: half opacity shows while the dialog is open, then goes.
    windowdriver::answerNext("LayerPropertiesDialog", [&](QWidget* modal) {
        // The change goes to the document while the dialog is still open, which the next two
        // checks rely on.
        modal->findChild<QSpinBox*>()->setValue(50);
        QCOMPARE(document()->layers()[1].opacity, 0.5);
        // Opaque red at half opacity over white: red stays 255, green and blue become half of 255,
        // about 0x80.
        QVERIFY(near(raw(document()->image(), 5, 5), 0xffff8080, 1));
        static_cast<QDialog*>(modal)->reject();
        answered = true;
    });
    press(Qt::Key_F4, Qt::NoModifier);
    // The checks inside the callback run only if the dialog appeared; without this flag a dialog
    // that never opened would pass unnoticed.
    QVERIFY(answered);
    QCOMPARE(document()->layers()[1].opacity, 1.0);
    QCOMPARE(raw(document()->image(), 5, 5), 0xffff0000u);
    // The live changes must not leave a step behind, even though the document did change while the
    // dialog was open.
    QCOMPARE(document()->undoCount(), steps);

    // OK: the new properties are one step.
    answered = false;
    windowdriver::answerNext("LayerPropertiesDialog", [&](QWidget* modal) {
        // Changes the three properties in one go, so the single step expected below shows that
        // they are recorded together.
        modal->findChild<QLineEdit*>()->setText("Glow");
        modal->findChild<QComboBox*>()->setCurrentIndex(int(BlendMode::Screen));
        modal->findChild<QSpinBox*>()->setValue(25);
        static_cast<QDialog*>(modal)->accept();
        answered = true;
    });
    press(Qt::Key_F4, Qt::NoModifier);
    QVERIFY(answered);
    const Layer& top = document()->layers()[1];
    QCOMPARE(top.name, QString("Glow"));
    QCOMPARE(top.opacity, 0.25);
    QCOMPARE(top.blendMode, BlendMode::Screen);
    QCOMPARE(document()->undoCount(), steps + 1);
    press(Qt::Key_Z);
    // One undo has to bring back name, opacity and mode together.
    QCOMPARE(document()->layers()[1].name, QString("Top"));
    QCOMPARE(document()->layers()[1].opacity, 1.0);
    QCOMPARE(document()->layers()[1].blendMode, BlendMode::Normal);
}

void TestShellLayers::importFromFileAddsALayerOnTop()
{
    const QSize size(30, 20);
    QVERIFY(openTwoLayers(filled(size, 0xffffffff), filled(size, 0)));
    // Makes the bottom layer active, so that the imported layer arriving at index 2 shows it goes
    // to the top and not just above the active one.
    document()->setActiveLayer(0);
    // Wider and shorter than the picture: placed at the top-left, cropped.
    const QImage picture = numbered_picture(45, 12);
    const QString path = fixture->filePath("sticker.png");
    QVERIFY(picture.save(path));
    windowdriver::answerFileDialog(path);
    action("Import from File...")->trigger();
    // The layer takes the file's name without its extension.
    QCOMPARE(names(), QStringList({"Background", "Top", "sticker"}));
    QCOMPARE(document()->activeLayer(), 2);
    QImage expected = filled(size, 0);
    // A 45 x 12 picture on a 30 x 20 layer: columns 30 to 44 are cut off, and rows 12 to 19 stay
    // clear. The temporary painter ends with the statement, before the image is compared.
    QPainter(&expected).drawImage(0, 0, picture);
    COMPARE_IMAGES(document()->layerImage(), expected);

    // A file that is no picture is refused as Open refuses it.
    const QString junk = fixture->filePath("junk.png");
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    windowdriver::Seen refusal;
    // Two dialogs follow each other here, so the answer to the message box is set up from the file
    // dialog's callback.
    windowdriver::answerFileDialog(junk, nullptr, [&]() { windowdriver::answerMessageBox(QMessageBox::Ok, &refusal); });
    action("Import from File...")->trigger();
    QVERIFY2(refusal.text.startsWith("Cannot open"), qPrintable(refusal.text));
    // Two layers from the setup and the imported one: the refused file has added nothing.
    QCOMPARE(document()->layerCount(), 3);
}

void TestShellLayers::imageCommandsChangeEveryLayer_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QTransform>("turn");
    QTest::newRow("rotate clockwise") << "Rotate 90\u00b0 Clockwise" << QTransform().rotate(90);
    QTest::newRow("flip horizontal") << "Flip Horizontal" << QTransform().scale(-1, 1);
    // The identity transform marks the crop row; the test below tells cropping from turning by it.
    QTest::newRow("crop") << "Crop to Selection" << QTransform();
}

void TestShellLayers::imageCommandsChangeEveryLayer()
{
    QFETCH(QString, entry);
    QFETCH(QTransform, turn);
    const QImage bottom = numbered_picture(23, 11);
    // The mirrored copy differs from the bottom layer, so a command that swapped the layers or
    // changed only one of them would be caught.
    const QImage top = numbered_picture(23, 11).mirrored();
    QVERIFY(openTwoLayers(bottom, top));
    const QRect kept(3, 2, 9, 6);
    const bool crop = turn.isIdentity();
    if (crop)
        select_rect(window->canvas(), kept);
    // Computes the result with QImage itself. A 23 x 11 layer turned by 90 degrees becomes 11 x
    // 23, while the crop leaves the 9 x 6 rectangle.
    const auto expected = [&](const QImage& layer) {
        return crop ? layer.copy(kept) : layer.transformed(turn);
    };
    const int steps = document()->undoCount();
    action(entry)->trigger();
    // One step for the whole picture, not one for each layer; otherwise the single undo below
    // would leave the layers at different sizes.
    QCOMPARE(document()->undoCount(), steps + 1);
    QCOMPARE(document()->layerCount(), 2);
    COMPARE_IMAGES(document()->layers()[0].image, expected(bottom));
    COMPARE_IMAGES(document()->layers()[1].image, expected(top));
    press(Qt::Key_Z);
    COMPARE_IMAGES(document()->layers()[0].image, bottom);
    COMPARE_IMAGES(document()->layers()[1].image, top);
}

void TestShellLayers::brushAndFilterWriteTheActiveLayerInsideTheSelection()
{
    const QSize size(200, 150);
    const QImage bottom = numbered_picture(size.width(), size.height());
    QVERIFY(openTwoLayers(bottom, filled(size, 0)));
    Canvas* canvas = window->canvas();
    const QRect selected(20, 20, 60, 40);
    select_rect(canvas, selected);
    // A brush stroke across the selection writes the top layer inside it.
    press(Qt::Key_B, Qt::NoModifier);
    // The stroke follows row 40 over the full width, while the selection covers columns 20 to 79
    // and rows 20 to 59: it enters and leaves the selection, so paint could spill on either side.
    const QPoint from = canvas->imageToWidget(QPoint(0, 40)).toPoint();
    const QPoint to = canvas->imageToWidget(QPoint(199, 40)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    // Ten even moves, the last at `to`, since a press and a release alone would give the brush no
    // path to follow.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(canvas, from + (to - from) * i / 10);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    const QImage& top = document()->layers()[1].image;
    COMPARE_IMAGES(document()->layers()[0].image, bottom);
    int written = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (raw(top, x, y) != 0) {
                QVERIFY2(selected.contains(x, y), qPrintable(QString("(%1, %2)").arg(x).arg(y)));
                ++written;
            }
    // An empty layer would pass the loop above, so at least one pixel must have been written.
    QVERIFY(written > 0);

    // The invert filter on the bottom layer, inside the selection.
    document()->setActiveLayer(0);
    const QImage topBefore = top.copy();
    press(Qt::Key_I);
    COMPARE_IMAGES(document()->layers()[1].image, topBefore);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb was = raw(bottom, x, y);
            // Inside the selection a channel of 16 becomes 239; outside, the pixel stays as it
            // was. The bottom layer is the active one here, so the top has to be left alone.
            const QRgb expected = selected.contains(x, y) ? qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was))
                                                          : was;
            QCOMPARE(raw(document()->layers()[0].image, x, y), expected);
        }
}

void TestShellLayers::copyCopyMergedAndPasteIntoNewLayer()
{
    const QSize size(30, 20);
    QVERIFY(openTwoLayers(filled(size, 0xffffffff), filled(size, 0x80800000)));
    // Converts what the clipboard holds to the layers' format, so that it can be compared pixel by
    // pixel.
    const auto copied = []() {
        return qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData())
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Plain copy takes the active top layer with its alpha, not the colour seen on screen.
    press(Qt::Key_C);
    COMPARE_IMAGES(copied(), filled(size, 0x80800000));
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QImage merged = copied();
    // Premultiplied red 0x80 at alpha 0x80 lets 127 of the white through: red is 128 + 127 = 255,
    // green and blue are 127, or 0x7f.
    QVERIFY(near(raw(merged, 3, 3), 0xffff7f7f, 1));
    COMPARE_IMAGES(merged, document()->image());

    press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(document()->layerCount(), 3);
    QCOMPARE(document()->activeLayer(), 2);
    // The piece floats over the new layer first; its pixels are checked only after Return has
    // fixed it.
    QVERIFY(document()->hasFloatingPiece());
    press(Qt::Key_Return, Qt::NoModifier);
    QVERIFY(!document()->hasFloatingPiece());
    COMPARE_IMAGES(document()->layers()[2].image, merged);
    COMPARE_IMAGES(document()->layers()[1].image, filled(size, 0x80800000));

    // Cut clears the selection of the active layer alone.
    document()->setActiveLayer(1);
    document()->clearSelection(); // the fixed piece's rectangle was selected
    const QRect selected(4, 3, 10, 6);
    select_rect(window->canvas(), selected);
    press(Qt::Key_X);
    COMPARE_IMAGES(copied(), filled(selected.size(), 0x80800000));
    QImage cleared = filled(size, 0x80800000);
    QPainter painter(&cleared);
    // Source mode replaces the pixels with clear ones. The default mode would blend a clear colour
    // over them and change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(selected, Qt::transparent);
    painter.end();
    COMPARE_IMAGES(document()->layers()[1].image, cleared);
    // The other two layers are compared as well, as a cut that went through the stack would show
    // there.
    COMPARE_IMAGES(document()->layers()[0].image, filled(size, 0xffffffff));
    COMPARE_IMAGES(document()->layers()[2].image, merged);
}

void TestShellLayers::eyedropperTakesTheShownColourWandReadsTheActiveLayer()
{
    // Bottom: black above, white below. Top, at half opacity: clear on the
    // left, opaque blue on the right.
    const QSize size(40, 30);
    QImage bottom = filled(size, 0xffffffff);
    QImage top = filled(size, 0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if (y < size.height() / 2)
                reinterpret_cast<QRgb*>(bottom.scanLine(y))[x] = 0xff000000;
            if (x >= size.width() / 2)
                reinterpret_cast<QRgb*>(top.scanLine(y))[x] = 0xff0000ff;
        }
    QVERIFY(openTwoLayers(bottom, top));
    Layer properties = document()->layers()[1];
    properties.opacity = 0.5;
    QVERIFY(document()->setLayerProperties(1, properties));
    Canvas* canvas = window->canvas();
    const auto click = [canvas](const QPoint& pixel) {
        // Goes one widget pixel beyond the mapped corner, so that rounding cannot put the click on
        // the neighbouring pixel to the left or above.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                          canvas->imageToWidget(pixel).toPoint() + QPoint(1, 1));
    };
    // Half of the blue over black: (0, 0, 128).
    press(Qt::Key_I, Qt::NoModifier);
    click(QPoint(30, 5));
    const QColor picked = window->drawColor();
    // Half of blue 255 is 127.5, hence 0x80 within 1. A tool reading only the top layer would have
    // returned the full 0xff.
    QVERIFY2(near(picked.rgba(), 0xff000080, 1), qPrintable(picked.name()));
    // The wand's region is the top layer's clear half, across both halves of
    // the bottom.
    press(Qt::Key_W, Qt::NoModifier);
    click(QPoint(5, 5));
    // The clear half is 20 x 30 = 600 pixels. Had the wand read the composite, black above and
    // white below would have stopped it at row 15.
    QCOMPARE(count_set(document()->mask()), size.width() / 2 * size.height());
    const QImage selected = MaskBits(document()->mask()).image();
    // The rows tried are 0, 7, 14, 21 and 28: three over the black part and two over the white
    // one.
    for (int y = 0; y < size.height(); y += 7)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(selected.pixelIndex(x, y) != 0, x < size.width() / 2);
}

void TestShellLayers::largePasteExpandsEveryLayer()
{
    const QSize size(20, 10);
    const QImage bottom = numbered_picture(size.width(), size.height());
    const QImage top = filled(size, 0x80008000);
    QVERIFY(openTwoLayers(bottom, top));
    // Pastes onto the bottom layer, so the top one grows without receiving the piece.
    document()->setActiveLayer(0);
    const QImage piece = numbered_picture(30, 8).mirrored(true, false);
    // The clipboard takes ownership of the mime data in setMimeData(), so it is not deleted here.
    auto* data = new QMimeData;
    data->setImageData(piece);
    QApplication::clipboard()->setMimeData(data);
    windowdriver::answerMessageBox(QString("Expand Canvas"));
    press(Qt::Key_V);
    // The larger of each measure: width from the 30 x 8 piece, height from the 20 x 10 picture.
    const QSize grown(30, 10);
    QCOMPARE(document()->size(), grown);
    QCOMPARE(document()->layerCount(), 2);
    // The new room is clear on every layer; the piece lies on the active one.
    QImage expectedBottom = filled(grown, 0);
    QImage expectedTop = filled(grown, 0);
    for (int y = 0; y < grown.height(); ++y)
        for (int x = 0; x < grown.width(); ++x) {
            QRgb& b = reinterpret_cast<QRgb*>(expectedBottom.scanLine(y))[x];
            // The order matters: the old pixel goes in first and the piece then covers it. Rows 0
            // to 7 show the piece over the full width; in rows 8 and 9 the old pixels remain up to
            // column 19 and the rest is clear.
            if (x < size.width())
                b = raw(bottom, x, y);
            if (y < piece.height())
                b = raw(piece, x, y);
            if (x < size.width())
                reinterpret_cast<QRgb*>(expectedTop.scanLine(y))[x] = raw(top, x, y);
        }
    COMPARE_IMAGES(document()->layers()[0].image, expectedBottom);
    COMPARE_IMAGES(document()->layers()[1].image, expectedTop);
    // One undo takes back both the piece and the new size, on both layers.
    press(Qt::Key_Z);
    QCOMPARE(document()->size(), size);
    COMPARE_IMAGES(document()->layers()[0].image, bottom);
    COMPARE_IMAGES(document()->layers()[1].image, top);
}

void TestShellLayers::filterPreviewShowsTheLayersComposited()
{
    // The preview of a filter on the top layer is what the picture shows
    // once the filter has run: the layer's result composited with the others.
    const QSize size(300, 200);
    QImage top = numbered_picture(size.width(), size.height()).mirrored(true, false);
    QPainter(&top).fillRect(QRect(0, 0, 150, 200), Qt::transparent);
    QVERIFY(openTwoLayers(numbered_picture(size.width(), size.height()), top));
    Layer properties = document()->layers()[1];
    // Opacity and mode make the composite differ from the layer's own result, so a preview of the
    // layer alone would not match.
    properties.opacity = 0.6;
    properties.blendMode = BlendMode::Multiply;
    QVERIFY(document()->setLayerProperties(1, properties));
    Canvas* canvas = window->canvas();
    QImage preview;
    QRect previewArea;
    windowdriver::answerNext("ParameterDialog", [&](QWidget* dialog) {
        // The preview may arrive some time after the dialog opens, so the callback waits for it,
        // for up to 20 seconds.
        QVERIFY(QTest::qWaitFor([&] { return !canvas->previewImage().isNull(); }, 20000));
        QTest::qWait(100);
        // A deep copy, along with its rectangle, is kept for the comparison made after the dialog
        // has closed.
        preview = canvas->previewImage().copy();
        previewArea = canvas->previewRect();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "OK")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    action("Morlify")->trigger();
    // Also fails when the dialog never opened, since the callback is what fills `preview`.
    QVERIFY(!preview.isNull());
    const SampleGrid grid = SampleGrid::forView(previewArea, canvas->zoomFactor());
    // The preview is at the size of the view, not of the picture, so the finished document is
    // sampled with the grid for the same area and zoom before comparing.
    COMPARE_IMAGES(preview, grid.gather(document()->image()));
}

void TestShellLayers::flatSaveAsksToFlatten()
{
    const QSize size(30, 20);
    QVERIFY(openTwoLayers(numbered_picture(size.width(), size.height()), filled(size, 0x40004000)));
    // Copied before flattening, to compare with the pixels read back from the file.
    const QImage shown = document()->image().copy();
    const QString path = fixture->filePath("flat.png");
    windowdriver::Seen seen;
    windowdriver::answerFileDialog(path, nullptr,
                                   [&]() { windowdriver::answerMessageBox(QMessageBox::Cancel, &seen); });
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(seen.text, QString("Flatten the layers? The file format keeps only one layer."));
    // Cancel stops the save as a whole: there is no file, and the layers are still two.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(document()->layerCount(), 2);

    // Cleared so that `shown` below speaks of the second question and not of the first.
    seen = windowdriver::Seen();
    windowdriver::answerFileDialog(path, nullptr, [&]() { windowdriver::answerMessageBox("Flatten", &seen); });
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(seen.shown);
    QCOMPARE(document()->layerCount(), 1);
    // Flattening changes the document, but the file written afterwards matches it, so it counts as
    // saved.
    QVERIFY(!document()->isChanged());
    COMPARE_IMAGES(QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied), shown);
    // Undoing the flattening brings the two layers back and leaves the document different from the
    // file, hence changed again.
    press(Qt::Key_Z);
    QCOMPARE(document()->layerCount(), 2);
    QVERIFY(document()->isChanged());
}

void TestShellLayers::openRasterSaveAndOpenKeepTheStack()
{
    // Opaque and clear pixels only, which straight RGBA keeps exactly.
    const QSize size(37, 21);
    QImage middle = filled(size, 0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = (y % 3); x < size.width(); x += 3)
            reinterpret_cast<QRgb*>(middle.scanLine(y))[x] = 0xff2080c0;
    QVERIFY(fixture->openPicture(numbered_picture(size.width(), size.height())));
    QVERIFY(document()->addLayer(middle, "Dots"));
    QVERIFY(document()->addLayer(numbered_picture(size.width(), size.height()).mirrored(true, true), "Top"));
    Layer properties = document()->layers()[1];
    properties.opacity = 0.5;
    properties.blendMode = BlendMode::Multiply;
    QVERIFY(document()->setLayerProperties(1, properties));
    properties = document()->layers()[2];
    // A hidden layer does not show in the composite, so only comparing the stack can tell whether
    // it was written.
    properties.visible = false;
    QVERIFY(document()->setLayerProperties(2, properties));
    // The list is a copy and outlives the document, which is closed before the comparison.
    const QList<Layer> saved = document()->layers();

    // No question: the format keeps the layers.
    const QString path = fixture->filePath("layers.ora");
    windowdriver::Seen question;
    // Only watches for a dialog after the file name has been given, and answers none.
    windowdriver::answerFileDialog(path, nullptr, [&]() { windowdriver::watchForModal(&question); });
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(!question.shown, qPrintable(question.text));
    QVERIFY(!document()->isChanged());
    QCOMPARE(document()->fileName(), path);

    press(Qt::Key_W);
    // The picture has to be gone first; otherwise the comparison below could be reading the layers
    // still in memory.
    QVERIFY(!window->canvas());
    QVERIFY(window->openFile(path));
    const QString difference = stack_difference(document()->layers(), saved);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Opening leaves a count of 1, and setting the layers' properties while loading must not add
    // to it.
    QCOMPARE(document()->undoCount(), 1);
    QVERIFY(!document()->isChanged());
}

void TestShellLayers::openRasterWarningsAndRefusals()
{
    const QSize size(8, 6);
    const QString odd = fixture->filePath("odd.ora");
    // The first element in the file is the upper layer, so a.png with the unknown mode becomes
    // layers()[1] and b.png becomes layers()[0].
    QVERIFY(handmadeora::write_ora(odd, size.width(), size.height(),
                                   handmadeora::layer_element("data/a.png", "composite-op=\"svg:sparkle\"")
                                       + handmadeora::layer_element("data/b.png"),
                                   {{"data/a.png", handmadeora::png(filled(size, 0xff00ff00))},
                                    {"data/b.png", handmadeora::png(filled(size, 0xffff0000))}}));
    QVERIFY(window->openFile(odd));
    QCOMPARE(document()->layerCount(), 2);
    QCOMPARE(document()->layers()[1].blendMode, BlendMode::Normal);
    // An unknown mode does not refuse the file: the layer falls back to Normal and the status bar
    // names the mode.
    QVERIFY2(window->statusBar()->currentMessage().contains("sparkle"),
             qPrintable(window->statusBar()->currentMessage()));

    // A damaged file is refused with the reason, and the open picture stays.
    const QString broken = fixture->filePath("broken.ora");
    // The archive describes a layer whose picture it does not contain.
    QVERIFY(handmadeora::write_ora(broken, size.width(), size.height(), handmadeora::layer_element("data/gone.png"),
                                   {}));
    windowdriver::Seen refusal;
    windowdriver::answerMessageBox(QMessageBox::Ok, &refusal);
    QVERIFY(!window->openFile(broken));
    QVERIFY(refusal.text.startsWith("Cannot open"));
    // The file name and the two layers are those of the earlier picture, so the failed open
    // replaced nothing.
    QCOMPARE(document()->fileName(), odd);
    QCOMPARE(document()->layerCount(), 2);
}

void TestShellLayers::recoveryKeepsTheLayers()
{
    // Emptied first, so that copies left by other tests are not offered for recovery here.
    QVERIFY(recoveryfixture::clearFolder());
    const QSize size(33, 17);
    QVERIFY(fixture->openPicture(numbered_picture(size.width(), size.height())));
    QVERIFY(document()->addLayer(filled(size, 0xff103050), "Shade"));
    Layer properties = document()->layers()[1];
    properties.opacity = 0.5;
    properties.blendMode = BlendMode::Difference;
    properties.visible = false;
    QVERIFY(document()->setLayerProperties(1, properties));
    const QList<Layer> kept = document()->layers();
    // The spy is connected before the interval is shortened, so that it cannot miss the first copy
    // written.
    QSignalSpy written(window->autoSaver(), &AutoSaver::copyWritten);
    window->autoSaver()->setInterval(10);
    QVERIFY(written.wait(5000));

    // The copy as a process that ended would leave it: the autosaver's own
    // picture under another id, with no lock.
    RecoveryRecord record;
    QString reason;
    QVERIFY2(window->autoSaver()->copy().readRecord(&record, &reason), qPrintable(reason));
    // The copy is in the format that keeps layers; a flat one could not restore the stack compared
    // at the end.
    QVERIFY2(record.imageName.endsWith(".ora"), qPrintable(record.imageName));
    const RecoveryCopy left(recoveryfixture::folder(), "1-0000000001a7");
    const QString leftPicture = left.pictureName(1, "ora");
    // QFile::copy() does not overwrite, so it also fails if the name is already taken. The copy is
    // made before the window closes, while the autosaver's own file is still there.
    QVERIFY(QFile::copy(window->autoSaver()->copy().filePath(record.imageName), left.filePath(leftPicture)));
    // The record has to name the picture under the new id, or it would point at the autosaver's
    // file.
    record.imageName = leftPicture;
    QFile recordFile(left.recordPath());
    QVERIFY(recordFile.open(QIODevice::WriteOnly));
    recordFile.write(record.toJson());
    // Closing flushes the record to disk before the recovery reads it.
    recordFile.close();
    // The picture has unsaved changes, so closing it asks; discarding leaves the window empty for
    // the recovered one.
    windowdriver::answerMessageBox(QMessageBox::Discard);
    press(Qt::Key_W);
    QVERIFY(!window->canvas());

    windowdriver::Seen question;
    windowdriver::answerMessageBox(QString("Recover"), &question);
    recover_unsaved_work(window);
    QVERIFY(question.shown);
    QVERIFY(window->canvas());
    const QString difference = stack_difference(document()->layers(), kept);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Recovered work has not been saved anywhere by the user, so it must count as changed.
    QVERIFY(document()->isChanged());
    // Clears the flag so that taking the window down in cleanup() need not ask about saving.
    window->canvas()->setChanged(false);
    QVERIFY(recoveryfixture::clearFolder());
}

QTEST_MAIN(TestShellLayers)
#include "tst_shell_layers.moc"
