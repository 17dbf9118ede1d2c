#include "canvas.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QFileDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include <optional>

using windowdriver::Seen;

namespace {

// What the save dialog offered when it opened.
struct Offer
{
    QString folder;
    QString file;
    QString filter;
};

void note_offer(QWidget* modal, Offer* offer)
{
    auto* dialog = static_cast<QFileDialog*>(modal);
    offer->folder = dialog->directory().absolutePath();
    offer->file = dialog->selectedFiles().value(0);
    offer->filter = dialog->selectedNameFilter();
}

// Answers the next save dialog with `path` after noting what it offered;
// `then` arranges the answer to what opens next.
void answer_save(const QString& path, Offer* offer, std::function<void()> then = {})
{
    windowdriver::answerNext("QFileDialog", [path, offer, then](QWidget* modal) {
        note_offer(modal, offer);
        // Given on the next event-loop pass, to this same dialog.
        windowdriver::answerFileDialog(path, nullptr, then);
    });
}

// Cancels the next save dialog after noting what it offered.
void cancel_save(Offer* offer)
{
    windowdriver::answerNext("QFileDialog", [offer](QWidget* modal) {
        note_offer(modal, offer);
        static_cast<QDialog*>(modal)->reject();
    });
}

// Answers the next quality question: slider at `quality` (or left alone when
// negative) and OK, or Cancel; records the title and the value it showed.
void answer_quality(int quality, bool accept, QString* title, int* shown)
{
    windowdriver::answerNext("ParameterDialog", [=](QWidget* modal) {
        *title = modal->windowTitle();
        auto* slider = modal->findChild<QSlider*>();
        *shown = slider->value();
        if (quality >= 0)
            slider->setValue(quality);
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text() == (accept ? "OK" : "Cancel"))
                button->click();
    });
}

// A picture with detail everywhere, so that JPEG's quality shows in the size.
QImage noisy_picture()
{
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = 0xff000000 | (random.generate() & 0x00ffffff);
    }
    return image;
}

} // namespace

// File, Save: where the dialog starts, the name it offers, and the quality
// question of the lossy formats.
class TestSaveDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newDocumentStartsInLastSaveFolder();
    void savedDocumentOffersItsOwnName();
    void qualityAskedForJpegOnly_data();
    void qualityAskedForJpegOnly();
    void qualityShowsInFileSize();
    void cancelledQualityWritesNothing();

private:
    void pressSave() { windowdriver::press(window, Qt::Key_S, Qt::ControlModifier); }

    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestSaveDialog::init()
{
    QSettings().clear();
    fixture.emplace(WindowFixture::NewDocument);
    QVERIFY(fixture->isReady());
    window = fixture->window();
}

void TestSaveDialog::cleanup()
{
    fixture.reset();
    QSettings().clear();
}

void TestSaveDialog::newDocumentStartsInLastSaveFolder()
{
    QVERIFY(QDir(fixture->folderPath()).mkdir("saves"));
    const QString first = fixture->filePath("saves/first.png");
    Offer offer;
    answer_save(first, &offer);
    pressSave();
    QTRY_COMPARE(window->fileName(), first);
    QCOMPARE(offer.file, QFileInfo(offer.folder).absoluteFilePath() + "/Untitled");

    // The next new document, in this window or a fresh one, starts there.
    for (int round = 0; round < 2; ++round) {
        MainWindow other;
        MainWindow* target = round == 0 ? window : &other;
        if (round == 1)
            QVERIFY(windowdriver::showActive(&other));
        windowdriver::press(target, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(target->fileName(), QString(""));
        cancel_save(&offer);
        windowdriver::press(target, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(offer.folder, fixture->filePath("saves"));
        QCOMPARE(offer.file, fixture->filePath("saves/Untitled"));
        QCOMPARE(offer.filter, QString("PNG image (*.png)"));
        if (target->canvas())
            target->canvas()->setChanged(false);
    }
}

void TestSaveDialog::savedDocumentOffersItsOwnName()
{
    QVERIFY(QDir(fixture->folderPath()).mkdir("photos"));
    const QString photo = fixture->filePath("photos/holiday.jpg");
    QVERIFY(noisy_picture().save(photo));
    QVERIFY(window->openFile(photo));

    Offer offer;
    cancel_save(&offer);
    pressSave();
    QCOMPARE(offer.folder, fixture->filePath("photos"));
    QCOMPARE(offer.file, photo);
    QCOMPARE(offer.filter, QString("JPEG image (*.jpg *.jpeg)"));
}

void TestSaveDialog::qualityAskedForJpegOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question"); // the quality dialog's title, empty for none
    QTest::newRow("png") << "plain.png" << QString();
    QTest::newRow("bmp") << "plain.bmp" << QString();
    QTest::newRow("jpg") << "photo.jpg" << "JPEG Quality";
    QTest::newRow("jpeg") << "photo.JPEG" << "JPEG Quality";
    QTest::newRow("webp") << "photo.webp" << "WebP Quality";
}

void TestSaveDialog::qualityAskedForJpegOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, question);
    const QString path = fixture->filePath(name);
    QString title;
    int shown = -1;
    Seen unexpected;
    Offer offer;
    answer_save(path, &offer, [&]() {
        if (question.isEmpty())
            windowdriver::watchForModal(&unexpected);
        else
            answer_quality(-1, true, &title, &shown);
    });
    pressSave();
    QTRY_COMPARE(window->fileName(), path);
    QVERIFY2(!unexpected.shown, qPrintable(unexpected.className));
    QCOMPARE(title, question);
    if (!question.isEmpty())
        QCOMPARE(shown, 90);
    QVERIFY(QImage(path).size() == QSize(800, 600));
}

void TestSaveDialog::qualityShowsInFileSize()
{
    window->setCanvas(new Canvas(noisy_picture()));
    window->setFilename(QString(""));
    QString title;
    int shown = -1;
    Offer offer;
    const QString low = fixture->filePath("low.jpg");
    answer_save(low, &offer, [&]() { answer_quality(10, true, &title, &shown); });
    pressSave();
    QTRY_COMPARE(window->fileName(), low);
    QCOMPARE(shown, 90);

    // Asked again on the next save, starting from the quality chosen last.
    const QString high = fixture->filePath("high.jpg");
    answer_save(high, &offer, [&]() { answer_quality(95, true, &title, &shown); });
    pressSave();
    QTRY_COMPARE(window->fileName(), high);
    QCOMPARE(shown, 10);
    const qint64 lowSize = QFileInfo(low).size();
    const qint64 highSize = QFileInfo(high).size();
    QVERIFY2(lowSize > 0 && highSize > 3 * lowSize,
             qPrintable(QString("quality 10: %1 bytes, quality 95: %2 bytes").arg(lowSize).arg(highSize)));

    // A fresh window remembers it too.
    MainWindow fresh;
    QVERIFY(windowdriver::showActive(&fresh));
    QVERIFY(fresh.openFile(low));
    const QString again = fixture->filePath("again.jpg");
    answer_save(again, &offer, [&]() { answer_quality(-1, true, &title, &shown); });
    windowdriver::press(&fresh, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(fresh.fileName(), again);
    QCOMPARE(shown, 95);
}

void TestSaveDialog::cancelledQualityWritesNothing()
{
    const QString path = fixture->filePath("never.jpg");
    QString title;
    int shown = -1;
    Offer offer;
    window->canvas()->undoSnapshot(); // a change to keep
    answer_save(path, &offer, [&]() { answer_quality(50, false, &title, &shown); });
    pressSave();
    QTRY_COMPARE(title, QString("JPEG Quality"));
    QTest::qWait(20);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(window->fileName(), QString(""));
    QVERIFY(window->canvas()->isChanged());
    QCOMPARE(QSettings().value("quality/jpeg").toString(), QString()); // nothing remembered
}

QTEST_MAIN(TestSaveDialog)
#include "tst_shell_savedialog.moc"
