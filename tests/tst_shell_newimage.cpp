/*
 * Opens the New Image dialog with Ctrl+N and checks the document that results. A data row in
 * answers_data() holds a clipboard image, a callback that works the dialog, and the picture
 * expected. answers() registers that callback before it presses the keys, because the dialog is up
 * while the key press is still being handled. init() starts each row with a new window, an empty
 * clipboard and a known second colour, as these decide what the dialog offers.
 */
#include "canvas.h"
#include "mainwindow.h"
#include "newimagedialog.h"
#include "testutil.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

QImage filled(const QSize& size, QRgb value)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(value);
    return image;
}

} // namespace

using Answer = std::function<void(NewImageDialog*)>;
// QTest::addColumn and QFETCH store cells by meta type, so the callback type must be declared to
// it.
Q_DECLARE_METATYPE(Answer)

// File, New asks the size and background in the New Image dialog.
class TestNewImage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void cancelKeepsThePicture();

private:
    std::optional<WindowFixture> fixture;
    // Taken from the fixture and set again by init(); not to be used after cleanup().
    MainWindow* window = nullptr;
};

void TestNewImage::init()
{
    // The clipboard outlives a single row: an image left by one would make the next row's dialog
    // offer its size.
    QApplication::clipboard()->clear();
    fixture.emplace(WindowFixture::Empty);
    QVERIFY(fixture->isReady());
    window = fixture->window();
    // The row "the second colour" expects this value with full alpha, 0xff204060.
    window->setSecondColor(QColor(0x20, 0x40, 0x60));
}

void TestNewImage::cleanup()
{
    fixture.reset();
}

void TestNewImage::answers_data()
{
    QTest::addColumn<QImage>("clipboard"); // null for none
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<bool>("clipboardOffered");

    // Return without any typing accepts the values the dialog opened with.
    const auto enter = [](NewImageDialog* dialog) { QTest::keyClick(dialog->widthPixelsBox(), Qt::Key_Return); };
    QTest::newRow("Enter: 800 x 600 white") << QImage() << Answer(enter) << filled(QSize(800, 600), 0xffffffff)
                                            << false;
    QTest::newRow("typed size, transparent") << QImage() << Answer([](NewImageDialog* dialog) {
        // With the old number selected, the typed digits replace it instead of joining it.
        dialog->widthPixelsBox()->selectAll();
        QTest::keyClicks(dialog->widthPixelsBox(), "31");
        dialog->heightPixelsBox()->selectAll();
        QTest::keyClicks(dialog->heightPixelsBox(), "17");
        dialog->findChild<QComboBox*>()->setCurrentIndex(1);
        QTest::keyClick(dialog->heightPixelsBox(), Qt::Key_Return);
    }) << filled(QSize(31, 17), 0x00000000) << false;
    QTest::newRow("the second colour") << QImage() << Answer([](NewImageDialog* dialog) {
        dialog->findChild<QComboBox*>()->setCurrentIndex(2);
        dialog->widthPixelsBox()->setValue(12);
        dialog->heightPixelsBox()->setValue(9);
        QTest::keyClick(dialog->widthPixelsBox(), Qt::Key_Return);
    }) << filled(QSize(12, 9), 0xff204060) << false;
    // Red on the clipboard and white in the result show that only the size is taken over.
    QTest::newRow("the clipboard's size") << filled(QSize(45, 23), 0xffff0000) << Answer([](NewImageDialog* dialog) {
        QTest::mouseClick(dialog->clipboardSizeButton(), Qt::LeftButton);
        QTest::keyClick(dialog->widthPixelsBox(), Qt::Key_Return);
    }) << filled(QSize(45, 23), 0xffffffff) << true;
    QTest::newRow("a clipboard image offered, Enter keeps 800 x 600") << filled(QSize(45, 23), 0xffff0000)
                                                                       << Answer(enter)
                                                                       << filled(QSize(800, 600), 0xffffffff)
                                                                       << true;
}

void TestNewImage::answers()
{
    QFETCH(QImage, clipboard);
    QFETCH(Answer, answer);
    QFETCH(QImage, expected);
    QFETCH(bool, clipboardOffered);
    if (!clipboard.isNull())
        QApplication::clipboard()->setImage(clipboard);
    QString title;
    bool offered = false;
    // The locals are captured by reference, which works because the callback runs before
    // keyClick() returns.
    windowdriver::answerNext("NewImageDialog", [&](QWidget* modal) {
        auto* dialog = static_cast<NewImageDialog*>(modal);
        title = dialog->windowTitle();
        // A null button means that no clipboard size is offered.
        offered = dialog->clipboardSizeButton() != nullptr;
        answer(dialog);
    });
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(title, QString("New Image"));
    QCOMPARE(offered, clipboardOffered);
    QVERIFY(window->canvas());
    COMPARE_IMAGES(window->canvas()->image(), expected);
    QCOMPARE(window->fileName(), QString(""));
    QVERIFY(!window->canvas()->isChanged());
}

void TestNewImage::cancelKeepsThePicture()
{
    QVERIFY(fixture->openPicture(filled(QSize(5, 4), 0xff00ff00)));
    windowdriver::answerNext("NewImageDialog", [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    COMPARE_IMAGES(window->canvas()->image(), filled(QSize(5, 4), 0xff00ff00));
    // The name left from opening the file shows that the document was not replaced by an untitled
    // one.
    QVERIFY(!window->fileName().isEmpty());
}

// The class is declared in this .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestNewImage)
#include "tst_shell_newimage.moc"
