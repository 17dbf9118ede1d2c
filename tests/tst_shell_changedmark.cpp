#include "canvas.h"
#include "canvasfixture.h"
#include "canvassizedialog.h"
#include "mainwindow.h"
#include "resizedialog.h"
#include "selectrect.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <optional>

// The title's "*" and the question before closing follow the Image menu's
// commands: each change of the picture marks it changed, and a command that
// changes nothing leaves the picture, its history and its selection alone.
class TestChangedMark : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void imageCommandsMarkThePictureChanged_data();
    void imageCommandsMarkThePictureChanged();
    void resizeToTheSameSizeChangesNothing_data();
    void resizeToTheSameSizeChangesNothing();

private:
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

namespace {

// Answers the next size dialog with `size` (or leaves it as it opens) and accepts it.
template <class Dialog>
void answer_size(std::optional<QSize> size, bool* answered)
{
    windowdriver::answerNext(Dialog::staticMetaObject.className(), [size, answered](QWidget* modal) {
        auto* dialog = static_cast<Dialog*>(modal);
        if (size) {
            if constexpr (std::is_same_v<Dialog, ResizeDialog>)
                dialog->keepAspectBox()->setChecked(false);
            dialog->widthPixelsBox()->setValue(size->width());
            dialog->heightPixelsBox()->setValue(size->height());
        }
        *answered = true;
        dialog->accept();
    });
}

} // namespace

void TestChangedMark::init()
{
    fixture.emplace();
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestChangedMark::cleanup()
{
    fixture.reset();
}

void TestChangedMark::imageCommandsMarkThePictureChanged_data()
{
    QTest::addColumn<QString>("entry");
    for (const char* entry : {"Crop to Selection", "Resize Image...", "Canvas Size...", "Rotate 90\u00b0 Clockwise",
                              "Rotate 90\u00b0 Counter-clockwise", "Rotate 180\u00b0", "Flip Horizontal",
                              "Flip Vertical"})
        QTest::newRow(entry) << QString(entry);
}

// Each command on a picture just opened (title without "*"): afterwards the
// title says the picture is changed, and undo brings back the saved state.
void TestChangedMark::imageCommandsMarkThePictureChanged()
{
    QFETCH(QString, entry);
    Canvas* canvas = fixture->openPicture(filled_image(QSize(30, 20), 0xff2080c0u));
    QVERIFY(canvas);
    QVERIFY(!window->isWindowModified());
    select_rect(canvas, QRect(3, 4, 10, 6));
    QVERIFY(!window->isWindowModified());
    bool answered = false;
    if (entry == "Resize Image...")
        answer_size<ResizeDialog>(QSize(15, 10), &answered);
    else if (entry == "Canvas Size...")
        answer_size<CanvasSizeDialog>(QSize(40, 25), &answered);
    windowdriver::menuAction(window, entry)->trigger();
    QVERIFY(answered || !entry.endsWith("..."));
    QVERIFY(window->isWindowModified());
    QVERIFY(window->windowTitle().contains("[*]"));
    windowdriver::press(window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!window->isWindowModified());
}

void TestChangedMark::resizeToTheSameSizeChangesNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("resize") << "Resize Image...";
    QTest::newRow("canvas size") << "Canvas Size...";
}

// The dialog accepted as it opens, at the picture's own size: no undo step,
// the picture still saved, the selection as it was.
void TestChangedMark::resizeToTheSameSizeChangesNothing()
{
    QFETCH(QString, entry);
    const QImage picture = filled_image(QSize(30, 20), 0xff2080c0u);
    Canvas* canvas = fixture->openPicture(picture);
    QVERIFY(canvas);
    select_rect(canvas, QRect(3, 4, 10, 6));
    const QImage selection = canvas->mask().toImage();
    const int undos = canvas->undoCount();
    bool answered = false;
    if (entry == "Resize Image...")
        answer_size<ResizeDialog>(std::nullopt, &answered);
    else
        answer_size<CanvasSizeDialog>(std::nullopt, &answered);
    windowdriver::menuAction(window, entry)->trigger();
    QVERIFY(answered);
    QCOMPARE(canvas->undoCount(), undos);
    QVERIFY(!window->isWindowModified());
    QCOMPARE(canvas->mask().toImage(), selection);
    QCOMPARE(canvas->image(), picture);
}

QTEST_MAIN(TestChangedMark)
#include "tst_shell_changedmark.moc"
