#include "canvas.h"
#include "canvasfixture.h"
#include "corpus.h"
#include "loadimage.h"
#include "handmadepictures.h"
#include "mainwindow.h"
#include "maskbits.h"
#include "selectrect.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QThread>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// `image` on the clipboard, as another program would put it there.
void put_on_clipboard(const QImage& image)
{
    auto* data = new QMimeData;
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
}

// `picture` with `piece` painted over it at `at`, source-over, cut to the picture.
QImage composed(const QImage& picture, const QImage& piece, const QPoint& at)
{
    QImage expected = picture.copy();
    QPainter painter(&expected);
    painter.drawImage(at, piece);
    return expected;
}

// What a clipboard owner offers, counting the times its data is asked for.
class CountingMimeData : public QMimeData
{
public:
    explicit CountingMimeData(const QStringList& offered) : offered(offered) {}
    QStringList formats() const override { return offered; }
    bool hasFormat(const QString& format) const override { return offered.contains(format); }
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString&, QMetaType) const override
    {
        ++fetches;
        return QVariant();
    }

private:
    QStringList offered;
};

// An owner that offers PNG bytes and, asked for them, keeps the caller
// waiting past the time a paste waits, then gives nothing.
class UnansweringMimeData : public QMimeData
{
public:
    QStringList formats() const override { return {"image/png"}; }
    bool hasFormat(const QString& format) const override { return format == "image/png"; }
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString&, QMetaType) const override
    {
        ++fetches;
        QThread::msleep(1600);
        return QVariant();
    }
};

// The argument that makes this program a start that pastes a large picture
// before it has opened any file, and prints the size of what it pasted.
const char pasteLargeOption[] = "--paste-large";

int paste_large_at_start()
{
    MainWindow window;
    window.show();
    QImage picture(8000, 6000, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = 0xff000000u | quint32((x >> 5) << 16) | quint32(y >> 5);
    }
    auto* data = new QMimeData;
    data->setData("image/png", png_bytes(picture));
    picture = QImage();
    QApplication::clipboard()->setMimeData(data);
    if (!QMetaObject::invokeMethod(&window, "editPasteAsNewImage"))
        return 2;
    const QSize pasted = window.canvas() ? window.canvas()->image().size() : QSize();
    std::printf("%d x %d: %s", pasted.width(), pasted.height(),
                qPrintable(window.statusBar()->currentMessage()));
    return 0;
}

} // namespace

// Cut, Copy, Paste and Paste as New Image, driven through the window's
// shortcuts and the Move tool with real mouse events.
class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyLassoPastesSamePixels();
    void copyWithoutSelectionIsWholePicture();
    void cutMakesSelectionTransparent();
    void pasteGoesBackWhereItWasCopied();
    void pasteFromElsewhereGoesToVisibleCorner();
    void pasteLandsOnFirstPixelFullyInView_data();
    void pasteLandsOnFirstPixelFullyInView();
    void dragLandsExactly_data();
    void dragLandsExactly();
    void escapeLeavesPictureAsItWas();
    void undoWhileFloatingDrops();
    void fixedByOtherActions_data();
    void fixedByOtherActions();
    void moveToolWithoutPieceDoesNothing();
    void foreignClipboard_data();
    void foreignClipboard();
    void clipboardWithoutImage();
    void pasteAsNewImageAsksAboutChanges();
    void pasteLargerThanCanvas_data();
    void pasteLargerThanCanvas();
    void pasteThatFitsAsksNothing();
    void enablingFetchesNoData_data();
    void enablingFetchesNoData();
    void cutOffBytesRefused_data();
    void cutOffBytesRefused();
    void largePictureBeforeAnyFileOpened();
    void unansweringOwnerAskedOnce();

private:
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        windowdriver::press(window, key, modifiers);
    }
    Canvas* open(const QImage& picture, const QString& name = "picture.png")
    {
        return fixture->openPicture(picture, name);
    }
    QPoint widgetPoint(const QPointF& imagePoint) const;
    void drag(const QPoint& fromImage, const QPoint& by);
    QString status() const { return window->statusBar()->currentMessage(); }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestClipboard::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
    QApplication::clipboard()->clear();
}

void TestClipboard::cleanup()
{
    fixture.reset();
}

QPoint TestClipboard::widgetPoint(const QPointF& imagePoint) const
{
    return window->canvas()->imageToWidget(imagePoint.toPoint()).toPoint();
}

void TestClipboard::drag(const QPoint& fromImage, const QPoint& by)
{
    Canvas* canvas = window->canvas();
    const QPoint start = widgetPoint(fromImage);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(canvas, start + by / 2);
    QTest::mouseMove(canvas, start + by);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, start + by);
}

// A lasso outline copied, then pasted as a new picture and into a transparent
// document: the selected pixels in their bounding rectangle, transparent
// around the outline.
void TestClipboard::copyLassoPastesSamePixels()
{
    const QImage picture = numbered_picture(120, 90);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    press(Qt::Key_L, Qt::NoModifier);
    const QPolygon outline({QPoint(10, 8), QPoint(70, 20), QPoint(40, 70), QPoint(15, 50)});
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, widgetPoint(outline[0]));
    for (const QPoint& corner : outline.mid(1))
        QTest::mouseMove(canvas, widgetPoint(corner));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, widgetPoint(outline.last()));
    QVERIFY(!canvas->isMaskEmpty());

    // The expected piece, pixel by pixel from the mask.
    const MaskBits bits(canvas->mask());
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (bits.isSelected(x, y))
                bounds |= QRect(x, y, 1, 1);
    QImage piece(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x) {
            const QPoint at = bounds.topLeft() + QPoint(x, y);
            piece.setPixel(x, y, bits.isSelected(at.x(), at.y()) ? picture.pixel(at) : 0u);
        }
    QVERIFY(qAlpha(piece.pixel(piece.width() - 1, piece.height() - 1)) == 0);

    press(Qt::Key_C);
    COMPARE_IMAGES(canvas->image(), picture);
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(window->canvas() != canvas);
    COMPARE_IMAGES(window->canvas()->image(), piece);
    QCOMPARE(window->fileName(), QString(""));
    QVERIFY(window->canvas()->isChanged());

    const QImage clear = filled_image(QSize(150, 100), 0);
    window->canvas()->setChanged(false);
    Canvas* other = open(clear, "clear.png");
    QVERIFY(other);
    press(Qt::Key_V);
    QVERIFY(other->hasFloatingPiece());
    QCOMPARE(other->floatingRect(), QRect(QPoint(0, 0), piece.size()));
    press(Qt::Key_Return, Qt::NoModifier);
    QVERIFY(!other->hasFloatingPiece());
    COMPARE_IMAGES(other->image(), composed(clear, piece, QPoint(0, 0)));
    COMPARE_IMAGES(other->image().copy(QRect(QPoint(0, 0), piece.size())), piece);
}

void TestClipboard::copyWithoutSelectionIsWholePicture()
{
    const QImage picture = numbered_picture(31, 17);
    QVERIFY(open(picture));
    press(Qt::Key_C);
    const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    COMPARE_IMAGES(copied.convertToFormat(QImage::Format_ARGB32_Premultiplied), picture);
}

// The selected pixels become transparent in one undo step; the clipboard
// holds them.
void TestClipboard::cutMakesSelectionTransparent()
{
    const QImage picture = numbered_picture(40, 30);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    select_rect(canvas, QRect(5, 6, 10, 4));
    select_rect(canvas, QRect(12, 9, 3, 8));
    const int undos = canvas->undoCount();
    press(Qt::Key_X);
    QCOMPARE(canvas->undoCount(), undos + 1);

    QImage expected = picture.copy();
    const QRegion cut = QRegion(5, 6, 10, 4) + QRegion(12, 9, 3, 8);
    for (const QRect& rect : cut)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                expected.setPixel(x, y, 0u);
    COMPARE_IMAGES(canvas->image(), expected);
    // The clipboard: the cut pixels in their bounding rectangle, the rest of
    // it transparent.
    const QRect bounds = cut.boundingRect();
    QImage clipped(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < bounds.height(); ++y)
        for (int x = 0; x < bounds.width(); ++x)
            clipped.setPixel(x, y, cut.contains(bounds.topLeft() + QPoint(x, y))
                                       ? picture.pixel(bounds.topLeft() + QPoint(x, y))
                                       : 0u);
    const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    COMPARE_IMAGES(copied.convertToFormat(QImage::Format_ARGB32_Premultiplied), clipped);
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), picture);
}

// A piece copied from this picture floats where it was copied from, with the
// Move tool active and the ants around it.
void TestClipboard::pasteGoesBackWhereItWasCopied()
{
    Canvas* canvas = open(numbered_picture(200, 150));
    QVERIFY(canvas);
    select_rect(canvas, QRect(30, 40, 25, 15));
    press(Qt::Key_C);
    press(Qt::Key_D);
    press(Qt::Key_V);
    QVERIFY(canvas->hasFloatingPiece());
    QCOMPARE(canvas->floatingRect(), QRect(30, 40, 25, 15));
    QCOMPARE(canvas->tool(), window->toolNamed("move"));
    QVERIFY((canvas->maskRegion() ^ QRegion(30, 40, 25, 15)).isEmpty());
    QVERIFY(!canvas->outline().isNull());
}

// A piece from another document, or one that does not fit where it came
// from, floats at the top-left corner of the part of the picture in view.
void TestClipboard::pasteFromElsewhereGoesToVisibleCorner()
{
    Canvas* first = open(numbered_picture(60, 50), "first.png");
    QVERIFY(first);
    select_rect(first, QRect(20, 20, 30, 30));
    press(Qt::Key_C);
    Canvas* canvas = open(numbered_picture(1600, 1200), "large.png");
    QVERIFY(canvas);
    const QRectF view = canvas->viewRect();
    QVERIFY(view.left() > 0 && view.top() > 0); // larger than the window: centred and cut
    press(Qt::Key_V);
    QVERIFY(canvas->hasFloatingPiece());
    QCOMPARE(canvas->floatingRect(),
             QRect(QPoint(int(std::ceil(view.left())), int(std::ceil(view.top()))), QSize(30, 30)));

    // Copied here, then the picture cropped so that the place is gone.
    press(Qt::Key_Escape, Qt::NoModifier);
    select_rect(canvas, QRect(1500, 1100, 50, 40));
    press(Qt::Key_C);
    press(Qt::Key_D);
    select_rect(canvas, QRect(0, 0, 100, 80));
    press(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(canvas->image().size(), QSize(100, 80));
    press(Qt::Key_V);
    QCOMPARE(canvas->floatingRect(), QRect(0, 0, 50, 40));
}

void TestClipboard::pasteLandsOnFirstPixelFullyInView_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("move");
    QTest::newRow("magnified") << 2.3 << QPointF(0.37, 0.61);
    QTest::newRow("zoomed out") << 0.7 << QPointF(-0.45, 0.2);
}

// The view's left and top edges fall inside pixels: the piece lands on the
// first pixel whose whole extent is in view, the one right of and below
// the edges, never on the one the edge cuts.
void TestClipboard::pasteLandsOnFirstPixelFullyInView()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, move);
    Canvas* first = open(numbered_picture(60, 50), "first.png");
    QVERIFY(first);
    select_rect(first, QRect(20, 20, 12, 9));
    press(Qt::Key_C);
    Canvas* canvas = open(numbered_picture(1600, 1200), "large.png");
    QVERIFY(canvas);
    canvas->zoom(zoom);
    canvas->translate(move);
    const QRectF view = canvas->viewRect();
    QVERIFY(view.left() > 0 && view.top() > 0);
    QVERIFY(view.left() != std::floor(view.left()) && view.top() != std::floor(view.top()));
    press(Qt::Key_V);
    QVERIFY(canvas->hasFloatingPiece());
    const QPoint at = canvas->floatingRect().topLeft();
    // Pixel `at` begins inside the view; the one before it begins outside.
    QVERIFY(at.x() >= view.left() && at.x() - 1 < view.left());
    QVERIFY(at.y() >= view.top() && at.y() - 1 < view.top());
}

void TestClipboard::dragLandsExactly_data()
{
    QTest::addColumn<QPoint>("by");
    QTest::newRow("right and down") << QPoint(37, 21);
    QTest::newRow("left and up") << QPoint(-13, -29);
    QTest::newRow("not at all") << QPoint(0, 0);
    QTest::newRow("half out over the right edge") << QPoint(170, 5);
}

// At 1:1 a drag by (dx, dy) widget pixels moves the piece by (dx, dy) image
// pixels, wherever the press was; Enter fixes it there, cut to the picture,
// as one undo step.
void TestClipboard::dragLandsExactly()
{
    QFETCH(QPoint, by);
    const QImage white = filled_image(QSize(240, 160), 0xffffffffu);
    Canvas* canvas = open(white);
    QVERIFY(canvas);
    const QImage piece = numbered_picture(40, 30);
    put_on_clipboard(piece);
    const int undos = canvas->undoCount();
    press(Qt::Key_V);
    QCOMPARE(canvas->floatingRect(), QRect(QPoint(0, 0), piece.size()));

    drag(QPoint(100, 100), by); // pressed outside the piece
    QCOMPARE(canvas->floatingRect().topLeft(), by);
    COMPARE_IMAGES(canvas->image(), white); // nothing fixed yet
    press(Qt::Key_Return, Qt::NoModifier);
    COMPARE_IMAGES(canvas->image(), composed(white, piece, by));
    QCOMPARE(canvas->undoCount(), undos + 1);
    QVERIFY((canvas->maskRegion() ^ (QRegion(QRect(by, piece.size())) & QRegion(white.rect()))).isEmpty());
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), white);
}

// Escape after a drag: the picture byte for byte, the history and the
// selection as they were before the paste.
void TestClipboard::escapeLeavesPictureAsItWas()
{
    const QImage picture = numbered_picture(180, 120);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    select_rect(canvas, QRect(10, 10, 30, 20));
    press(Qt::Key_C);
    press(Qt::Key_D);
    select_rect(canvas, QRect(100, 90, 7, 9));
    const QImage selection = mask_picture(canvas->mask());
    const int undos = canvas->undoCount();
    press(Qt::Key_V);
    drag(QPoint(20, 20), QPoint(40, 25));
    press(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!canvas->hasFloatingPiece());
    COMPARE_IMAGES(canvas->image(), picture);
    COMPARE_IMAGES(mask_picture(canvas->mask()), selection);
    QCOMPARE(canvas->undoCount(), undos);
    QCOMPARE(canvas->redoCount(), 0);
}

void TestClipboard::undoWhileFloatingDrops()
{
    const QImage picture = numbered_picture(100, 80);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    press(Qt::Key_I); // an edit to undo afterwards
    const QImage inverted = canvas->image().copy();
    press(Qt::Key_C);
    const int undos = canvas->undoCount();
    press(Qt::Key_V);
    drag(QPoint(50, 40), QPoint(10, 10));
    press(Qt::Key_Z);
    QVERIFY(!canvas->hasFloatingPiece());
    COMPARE_IMAGES(canvas->image(), inverted);
    QCOMPARE(canvas->undoCount(), undos);
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), picture);
}

void TestClipboard::fixedByOtherActions_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("floatsAfter");
    QTest::newRow("another tool (brush)") << int(Qt::Key_B) << int(Qt::NoModifier) << false;
    QTest::newRow("another command (Select All)") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
    QTest::newRow("Paste again") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
}

// Each fixes the piece where it floats, one undo step from before the paste.
void TestClipboard::fixedByOtherActions()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, floatsAfter);
    const QImage white = filled_image(QSize(200, 150), 0xffffffffu);
    Canvas* canvas = open(white);
    QVERIFY(canvas);
    const QImage piece = numbered_picture(20, 10);
    put_on_clipboard(piece);
    const int undos = canvas->undoCount();
    press(Qt::Key_V);
    drag(QPoint(5, 5), QPoint(15, 25));

    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    COMPARE_IMAGES(canvas->image(), composed(white, piece, QPoint(15, 25)));
    QCOMPARE(canvas->undoCount(), undos + 1);
    QCOMPARE(canvas->hasFloatingPiece(), floatsAfter);
    press(Qt::Key_Z);
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), white);
}

// With nothing floating the Move tool still does nothing.
void TestClipboard::moveToolWithoutPieceDoesNothing()
{
    const QImage picture = numbered_picture(90, 60);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    press(Qt::Key_V, Qt::NoModifier);
    QCOMPARE(canvas->tool(), window->toolNamed("move"));
    drag(QPoint(10, 10), QPoint(20, 20));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
        press(key, Qt::NoModifier);
    COMPARE_IMAGES(canvas->image(), picture);
    QVERIFY(canvas->isMaskEmpty());
    QCOMPARE(canvas->undoCount(), 1);
}

void TestClipboard::foreignClipboard_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("an image") << "image";
    QTest::newRow("image/png bytes") << "png";
    QTest::newRow("a file URL of a PNG") << "file";
}

// What another program may put on the clipboard pastes as the same picture,
// transparency included.
void TestClipboard::foreignClipboard()
{
    QFETCH(QString, source);
    QImage picture = numbered_picture(23, 11);
    picture.setPixel(3, 4, 0u);
    picture.setPixel(5, 6, 0x80402010u);
    auto* data = new QMimeData;
    if (source == "image") {
        data->setImageData(picture);
    } else if (source == "png") {
        data->setData("image/png", png_bytes(picture));
    } else {
        const QString path = fixture->filePath("copied in a file manager.png");
        QVERIFY(picture.save(path));
        data->setUrls({QUrl::fromLocalFile(path)});
    }
    QApplication::clipboard()->setMimeData(data);
    QAction* pasteAsNew = windowdriver::menuAction(window, "Paste as New Image");
    QVERIFY(pasteAsNew->isEnabled()); // it needs no open document
    QVERIFY(!windowdriver::menuAction(window, "Paste")->isEnabled());
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(window->canvas());
    COMPARE_IMAGES(window->canvas()->image(), picture);
    QVERIFY(windowdriver::menuAction(window, "Paste")->isEnabled());
}

// No image, or no clipboard content at all: both paste commands are off, and
// a paste that is tried anyway says so. A list of files turns them on (what
// the files are shows only when they are pasted), and pasting one that names
// no image says so too.
void TestClipboard::clipboardWithoutImage()
{
    Canvas* canvas = open(numbered_picture(50, 40));
    QVERIFY(canvas);
    QAction* paste = windowdriver::menuAction(window, "Paste");
    QAction* pasteAsNew = windowdriver::menuAction(window, "Paste as New Image");
    QVERIFY(!paste->isEnabled());
    QVERIFY(!pasteAsNew->isEnabled());

    // A pipe is never read: its reader would wait for a writer.
    const QString pipe = fixture->filePath("pipe.png");
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    for (const QString& path : {QString(), fixture->filePath("missing.png"), pipe}) {
        auto* data = new QMimeData;
        if (path.isEmpty())
            data->setText("just words");
        else
            data->setUrls({QUrl::fromLocalFile(path)});
        QApplication::clipboard()->setMimeData(data);
        QCOMPARE(paste->isEnabled(), !path.isEmpty());
        QCOMPARE(pasteAsNew->isEnabled(), !path.isEmpty());
        for (const char* slot : {"editPaste", "editPasteAsNewImage"}) {
            window->setStatus(QString());
            QVERIFY(QMetaObject::invokeMethod(window, slot));
            QCOMPARE(status(), QString("The clipboard holds no image"));
            QCOMPARE(window->canvas(), canvas);
            QVERIFY(!canvas->hasFloatingPiece());
        }
        // Nothing to paste: no layer is added for it.
        if (!path.isEmpty()) {
            windowdriver::menuAction(window, "Paste into New Layer")->trigger();
            QCOMPARE(status(), QString("The clipboard holds no image"));
            QCOMPARE(canvas->document()->layerCount(), 1);
        }
    }
    QApplication::clipboard()->clear();

    select_rect(canvas, QRect(0, 0, 5, 5));
    press(Qt::Key_C);
    QVERIFY(paste->isEnabled());
    QVERIFY(pasteAsNew->isEnabled());
}

void TestClipboard::pasteAsNewImageAsksAboutChanges()
{
    Canvas* canvas = open(numbered_picture(50, 40));
    QVERIFY(canvas);
    press(Qt::Key_C);
    press(Qt::Key_I);
    windowdriver::Seen asked;
    windowdriver::answerMessageBox(QMessageBox::Cancel, &asked);
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(asked.shown);
    QCOMPARE(window->canvas(), canvas);
}


void TestClipboard::pasteLargerThanCanvas_data()
{
    QTest::addColumn<QSize>("pieceSize");
    QTest::addColumn<QString>("answer");
    for (const QSize size : {QSize(70, 20), QSize(30, 55), QSize(64, 48)}) {
        const QByteArray name = QString("%1x%2").arg(size.width()).arg(size.height()).toLatin1();
        for (const char* answer : {"Expand Canvas", "Keep Canvas Size", "Cancel"})
            QTest::addRow("%s, %s", name.data(), answer) << size << QString(answer);
    }
}

// A piece wider or taller than the 50 x 40 picture asks what to do. Expanding
// grows the picture at the right and bottom, transparent, to just hold the
// piece at the top-left corner, fixed and selected, as one undo step; keeping
// the size floats it as usual and cuts it off when it is fixed; Cancel pastes
// nothing.
void TestClipboard::pasteLargerThanCanvas()
{
    QFETCH(QSize, pieceSize);
    QFETCH(QString, answer);
    const QImage picture = numbered_picture(50, 40);
    Canvas* canvas = open(picture);
    QVERIFY(canvas);
    QImage piece(pieceSize, QImage::Format_ARGB32_Premultiplied);
    piece.fill(0xff20c040);
    put_on_clipboard(piece);
    const int undos = canvas->undoCount();

    windowdriver::Seen question;
    windowdriver::answerMessageBox(answer, &question);
    press(Qt::Key_V);
    QVERIFY(question.shown);
    QCOMPARE(question.text, QString("The pasted image is larger than the canvas."));

    if (answer == "Cancel") {
        QVERIFY(!canvas->hasFloatingPiece());
        COMPARE_IMAGES(canvas->image(), picture);
        QCOMPARE(canvas->undoCount(), undos);
        return;
    }
    if (answer == "Keep Canvas Size") {
        QVERIFY(canvas->hasFloatingPiece());
        press(Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!canvas->hasFloatingPiece());
        // The whole picture is in view: the piece lies at its corner.
        COMPARE_IMAGES(canvas->image(), composed(picture, piece, QPoint(0, 0)));
        QCOMPARE(canvas->undoCount(), undos + 1);
        return;
    }

    // Expand Canvas: the piece where it lies, the old picture beside it, and
    // transparency in the corner that neither covers.
    const QSize grown(qMax(50, pieceSize.width()), qMax(40, pieceSize.height()));
    QImage expected(grown, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < grown.height(); ++y)
        for (int x = 0; x < grown.width(); ++x) {
            quint32 value = 0;
            if (x < pieceSize.width() && y < pieceSize.height())
                value = 0xff20c040;
            else if (x < 50 && y < 40)
                value = 0xff000000u + 1u + quint32(x) + 1000u * quint32(y);
            reinterpret_cast<quint32*>(expected.scanLine(y))[x] = value;
        }
    QVERIFY(!canvas->hasFloatingPiece());
    COMPARE_IMAGES(canvas->image(), expected);
    const MaskBits selected(canvas->mask());
    for (int y = 0; y < grown.height(); ++y)
        for (int x = 0; x < grown.width(); ++x)
            QCOMPARE(selected.isSelected(x, y), x < pieceSize.width() && y < pieceSize.height());
    QVERIFY(canvas->isChanged());
    QCOMPARE(canvas->undoCount(), undos + 1);
    press(Qt::Key_Z);
    COMPARE_IMAGES(canvas->image(), picture);
    QVERIFY(!canvas->isChanged());
    press(Qt::Key_Y);
    COMPARE_IMAGES(canvas->image(), expected);
}

void TestClipboard::pasteThatFitsAsksNothing()
{
    Canvas* canvas = open(numbered_picture(50, 40));
    QVERIFY(canvas);
    QImage piece(50, 40, QImage::Format_ARGB32_Premultiplied);
    piece.fill(0xff20c040);
    put_on_clipboard(piece);
    windowdriver::Seen unexpected;
    windowdriver::watchForModal(&unexpected);
    press(Qt::Key_V);
    QVERIFY2(!unexpected.shown, qPrintable(unexpected.text));
    QVERIFY(canvas->hasFloatingPiece());
}

void TestClipboard::enablingFetchesNoData_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("a list of files") << QStringList({"text/uri-list"}) << true;
    QTest::newRow("PNG bytes") << QStringList({"image/png", "text/plain"}) << true;
    QTest::newRow("an image") << QStringList({"application/x-qt-image"}) << true;
    QTest::newRow("words") << QStringList({"text/plain", "text/html"}) << false;
}

// Whether the paste commands are on is read off the types the clipboard
// offers: its owner is never asked for data, which it may take for ever to
// give, at each change of the clipboard.
void TestClipboard::enablingFetchesNoData()
{
    QFETCH(QStringList, offered);
    QFETCH(bool, enabled);
    QVERIFY(open(numbered_picture(20, 10)));
    auto* data = new CountingMimeData(offered);
    QApplication::clipboard()->setMimeData(data);
    QCOMPARE(windowdriver::menuAction(window, "Paste")->isEnabled(), enabled);
    QCOMPARE(windowdriver::menuAction(window, "Paste as New Image")->isEnabled(), enabled);
    QCOMPARE(data->fetches, 0);
}

void TestClipboard::cutOffBytesRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("whole");
    const QImage picture = numbered_picture(120, 90).convertToFormat(QImage::Format_RGB32);
    QTest::newRow("JPEG") << "image/jpeg" << corpus::encoded(picture, "jpg", 95);
    QTest::newRow("BMP") << "image/bmp" << corpus::encoded(picture, "bmp");
    QTest::newRow("GIF") << "image/gif"
                         << corpus::gif_file(120, 90, {corpus::gif_image_data(corpus::gif_noise_indices(120, 90, 7))});
}

// Bytes cut off on the clipboard are refused as the same file is refused
// when opened, with the same reason, by Paste and by Paste as New Image.
void TestClipboard::cutOffBytesRefused()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, whole);
    const QByteArray cut = whole.left(whole.size() * 6 / 10);
    const QString path = fixture->filePath("cut off");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(cut), qint64(cut.size()));
    file.close();
    QImage opened;
    QString openReason;
    QVERIFY2(!load_image(path, &opened, &openReason), "the cut-off file opens");

    // Larger than the pasted picture, which then needs no question.
    Canvas* canvas = open(numbered_picture(200, 150));
    QVERIFY(canvas);
    for (const char* slot : {"editPaste", "editPasteAsNewImage"}) {
        auto* data = new QMimeData;
        data->setData(type, cut);
        QApplication::clipboard()->setMimeData(data);
        window->setStatus(QString());
        QVERIFY(QMetaObject::invokeMethod(window, slot));
        QVERIFY2(status().contains(openReason), qPrintable(status() + " / " + openReason));
        QCOMPARE(window->canvas(), canvas);
        QVERIFY(!canvas->hasFloatingPiece());
    }
}

// A 48 MP picture as PNG bytes, pasted by a start that has opened no file:
// the toolkit's own decoding limit (128 MB) is raised from the start.
void TestClipboard::largePictureBeforeAnyFileOpened()
{
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(QCoreApplication::applicationFilePath(), {pasteLargeOption});
    QVERIFY(start.waitForFinished(120000));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 0);
    const QString said = QString::fromUtf8(start.readAllStandardOutput());
    QVERIFY2(said.startsWith("8000 x 6000:"), qPrintable(said));
}

// An owner that did not answer is asked once: the paste says so, and the
// pastes after it say so at once, until the clipboard changes.
void TestClipboard::unansweringOwnerAskedOnce()
{
    Canvas* canvas = open(numbered_picture(50, 40));
    QVERIFY(canvas);
    auto* owner = new UnansweringMimeData;
    QApplication::clipboard()->setMimeData(owner);
    for (const char* slot : {"editPaste", "editPasteAsNewImage", "editPaste"}) {
        window->setStatus(QString());
        QVERIFY(QMetaObject::invokeMethod(window, slot));
        QCOMPARE(status(), QString("The clipboard did not answer"));
        QCOMPARE(window->canvas(), canvas);
        QVERIFY(!canvas->hasFloatingPiece());
    }
    QCOMPARE(owner->fetches, 1);

    auto* data = new QMimeData;
    data->setData("image/png", png_bytes(numbered_picture(6, 5)));
    QApplication::clipboard()->setMimeData(data);
    press(Qt::Key_V);
    QVERIFY(canvas->hasFloatingPiece());
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], pasteLargeOption) == 0) {
        QApplication app(argc, argv);
        return paste_large_at_start();
    }
    QApplication app(argc, argv);
    TestClipboard test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell_clipboard.moc"
