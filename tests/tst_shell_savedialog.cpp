#include "canvas.h"
#include "canvasfixture.h"
#include "imageformats.h"
#include "jpegquality.h"
#include "mainwindow.h"
#include "qualitydialog.h"
#include "saveimage.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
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

// Answers the next quality question: `quality` typed into the spin box (or
// the value left alone when negative), then Enter, or Cancel; records the
// title and the value the box showed.
void answer_quality(int quality, bool accept, QString* title, int* shown)
{
    windowdriver::answerNext("QualityDialog", [=](QWidget* modal) {
        *title = modal->windowTitle();
        auto* box = static_cast<QualityDialog*>(modal)->qualityBox();
        *shown = box->text().toInt();
        if (quality >= 0) {
            box->selectAll();
            QTest::keyClicks(box, QString::number(quality));
        }
        if (accept) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text() == "Cancel")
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
    void saveWritesInPlace_data();
    void saveWritesInPlace();
    void transparencyKeptOrMadeWhite_data();
    void transparencyKeptOrMadeWhite();
    void formatsKeepingTransparencyAreKnown();

private:
    void pressSave() { windowdriver::press(window, Qt::Key_S, Qt::ControlModifier); }
    void pressSaveAs() { windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); }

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
    pressSaveAs();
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

    // Asked again by Save As, starting from the file's quality.
    const QString high = fixture->filePath("high.jpg");
    answer_save(high, &offer, [&]() { answer_quality(95, true, &title, &shown); });
    pressSaveAs();
    QTRY_COMPARE(window->fileName(), high);
    QCOMPARE(shown, 10);
    const qint64 lowSize = QFileInfo(low).size();
    const qint64 highSize = QFileInfo(high).size();
    QVERIFY2(lowSize > 0 && highSize > 3 * lowSize,
             qPrintable(QString("quality 10: %1 bytes, quality 95: %2 bytes").arg(lowSize).arg(highSize)));

    // A fresh window reads the quality off an opened JPEG's tables, and
    // remembers the last one chosen for a picture that is no JPEG.
    MainWindow fresh;
    QVERIFY(windowdriver::showActive(&fresh));
    QVERIFY(fresh.openFile(low));
    const QString again = fixture->filePath("again.jpg");
    answer_save(again, &offer, [&]() { answer_quality(-1, true, &title, &shown); });
    windowdriver::press(&fresh, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(fresh.fileName(), again);
    QCOMPARE(shown, 10);
    const QString png = fixture->filePath("plain.png");
    QVERIFY(noisy_picture().save(png));
    QVERIFY(fresh.openFile(png));
    answer_save(fixture->filePath("fromPng.jpg"), &offer, [&]() { answer_quality(-1, true, &title, &shown); });
    windowdriver::press(&fresh, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(fresh.fileName(), fixture->filePath("fromPng.jpg"));
    QCOMPARE(shown, 10); // chosen last, for again.jpg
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

void TestSaveDialog::saveWritesInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quality"); // the JPEG's, -1 for the others
    QTest::newRow("png") << "plain.png" << -1;
    QTest::newRow("bmp") << "plain.bmp" << -1;
    QTest::newRow("jpeg at 37") << "photo.jpg" << 37;
    QTest::newRow("jpeg at 96") << "photo.jpeg" << 96;
}

// Save writes a named picture back to its file at once, in its format and,
// for a JPEG, at the quality it was opened with; nothing is asked.
void TestSaveDialog::saveWritesInPlace()
{
    QFETCH(QString, name);
    QFETCH(int, quality);
    const QString path = fixture->filePath(name);
    QVERIFY(noisy_picture().save(path, nullptr, quality));
    const QByteArray format = QImageReader(path).format();
    QVERIFY(window->openFile(path));
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier); // Morlert: a change to save
    QVERIFY(window->canvas()->isChanged());

    Seen unexpected;
    windowdriver::watchForModal(&unexpected);
    pressSave();
    QVERIFY2(!unexpected.shown, qPrintable(unexpected.className));
    QVERIFY(!window->canvas()->isChanged());
    QCOMPARE(windowdriver::shownTitle(window), name);
    QCOMPARE(QImageReader(path).format(), format);
    QImage written(path);
    QCOMPARE(written.size(), noisy_picture().size());
    if (quality < 0) {
        COMPARE_IMAGES(written.convertToFormat(QImage::Format_RGB32),
                       window->canvas()->image().convertToFormat(QImage::Format_RGB32));
    } else {
        QCOMPARE(jpeg_quality(path), quality);
        // Inverted: what was dark in the first file is light now.
        const QImage first = noisy_picture();
        QVERIFY(qAbs(qGray(written.pixel(5, 5)) - (255 - qGray(first.pixel(5, 5)))) < 80);
    }
}

void TestSaveDialog::transparencyKeptOrMadeWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("opaque"); // the picture has no transparent pixel
    QTest::newRow("png") << "cut.png" << true << false;
    QTest::newRow("tiff") << "cut.tif" << true << false;
    QTest::newRow("webp") << "cut.webp" << true << false;
    QTest::newRow("bmp") << "cut.bmp" << false << false;
    QTest::newRow("jpeg") << "cut.jpg" << false << false;
    QTest::newRow("ppm") << "cut.ppm" << false << false;
    QTest::newRow("opaque bmp") << "full.bmp" << false << true;
}

// A format without transparency gets the picture composed onto white, and the
// status bar says so; the picture itself keeps its transparency. Formats
// with transparency, and opaque pictures, are written as they are.
void TestSaveDialog::transparencyKeptOrMadeWhite()
{
    QFETCH(QString, name);
    QFETCH(bool, kept);
    QFETCH(bool, opaque);
    // Opaque red, with a transparent hole and a strip of green at alpha 96.
    QImage picture = filled_image(QSize(48, 32), 0xffd02010);
    if (!opaque) {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(8, 8, 16, 16), Qt::transparent);
        painter.fillRect(QRect(32, 0, 16, 32), QColor(40, 200, 60, 96));
    }
    window->setCanvas(new Canvas(picture));
    window->setFilename(QString(""));
    window->statusBar()->showMessage("before");
    const QString path = fixture->filePath(name);
    QString title;
    int shown = -1;
    Offer offer;
    answer_save(path, &offer, [&]() {
        if (!ImageFormats::qualityFormat(path).isEmpty())
            answer_quality(100, true, &title, &shown);
    });
    pressSave();
    QTRY_COMPARE(window->fileName(), path);

    const QString said = window->statusBar()->currentMessage();
    const QImage written = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(written.size(), picture.size());
    // JPEG's loss at quality 100, away from the edges.
    const int loss = name.endsWith(".jpg") ? 6 : 0;
    const auto near = [loss](QRgb actual, QColor expected) {
        return qAbs(qRed(actual) - expected.red()) <= loss + 1 && qAbs(qGreen(actual) - expected.green()) <= loss + 1
            && qAbs(qBlue(actual) - expected.blue()) <= loss + 1 && qAlpha(actual) == expected.alpha();
    };
    const QRgb hole = written.pixel(15, 15);
    const QRgb strip = written.pixel(40, 16);
    QVERIFY(near(written.pixel(3, 28), QColor(0xd0, 0x20, 0x10)));
    if (kept || opaque) {
        QCOMPARE(said, QString("before"));
        if (!opaque) {
            QCOMPARE(qAlpha(hole), 0);
            QVERIFY(qAbs(qAlpha(strip) - 96) <= 1);
        }
        return;
    }
    QCOMPARE(said, QString("Saved %1 with transparent areas made white: %2 files keep no transparency")
                       .arg(name, QFileInfo(name).suffix().toUpper()));
    QVERIFY2(near(hole, Qt::white), qPrintable(QString::number(hole, 16)));
    // Green at alpha 96 over white, in floating point.
    const double a = 96 / 255.0;
    const QColor over(qRound(40 * a + 255 * (1 - a)), qRound(200 * a + 255 * (1 - a)), qRound(60 * a + 255 * (1 - a)));
    QVERIFY2(near(strip, over), qPrintable(QString::number(strip, 16) + " for " + over.name()));
    // The picture keeps its holes.
    QCOMPARE(qAlpha(window->canvas()->image().pixel(15, 15)), 0);
}

// Which formats keep transparency, as every writable format of this system
// shows by the transparent pixel it reads back.
void TestSaveDialog::formatsKeepingTransparencyAreKnown()
{
    QImage picture = filled_image(QSize(16, 16), 0xff204080);
    picture.setPixel(5, 5, 0);
    QTemporaryDir folder;
    int checked = 0;
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        const QString path = folder.filePath("picture." + QString::fromLatin1(format));
        QString reason;
        const QImage back = save_image(picture, path, &reason) ? QImage(path) : QImage();
        if (back.isNull())
            continue; // not a format it reads back
        const bool keeps = qAlpha(back.pixel(5, 5)) == 0;
        QVERIFY2(ImageFormats::keepsTransparency(path) == keeps, format.constData());
        ++checked;
    }
    QVERIFY(checked >= 8);
}

QTEST_MAIN(TestSaveDialog)
#include "tst_shell_savedialog.moc"
