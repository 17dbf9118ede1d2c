#include "canvas.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "pngchunk.h"
#include "progressdialog.h"
#include "saveimage.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QProgressDialog>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using windowdriver::Seen;

namespace {

// A few hundred bytes of PNG whose header claims width x height, 8-bit RGBA.
QByteArray png_claiming(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    // A zlib stream holding one stored byte (the first row's filter type).
    const QByteArray compressed("\x78\x01\x01\x01\x00\xfe\xff\x00\x00\x01\x00\x01", 12);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngchunk::chunk("IHDR", header)
        + pngchunk::chunk("IDAT", compressed) + pngchunk::chunk("IEND", QByteArray());
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Limits the size of files this process writes while it lives, so that a
// write past the limit fails as on a full disk (root ignores permission bits,
// not this limit).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    bool ok = false;

private:
    rlimit saved {};
};

} // namespace

// Saving and opening through the window: the dialogs, the warnings, and the
// guarantees that a failure leaves the old file and the document as they were.
class TestMainWindowIo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWritesAndRenames();
    void saveAsAlwaysShowsDialog();
    void cancelledSaveKeepsTitleAndFlag();
    void cancelledProgressKeepsOldFile();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void tooLargeImageIsRefused();
    void imageAboveQtDefaultLimitOpens();
    void orientationTagIsApplied();

private:
    std::optional<WindowFixture> fixture;
    MainWindow* window = nullptr;
};

void TestMainWindowIo::init()
{
    fixture.emplace(WindowFixture::NewDocument);
    window = fixture->window();
    QVERIFY(fixture->isReady());
}

void TestMainWindowIo::cleanup()
{
    ProgressDialog::setMinimumDurationOfAll(-1);
    fixture.reset();
}

void TestMainWindowIo::saveWritesAndRenames()
{
    Canvas* canvas = window->canvas();
    canvas->image().fill(0xff804020);
    canvas->setChanged(true);
    const QString path = fixture->filePath("first.png");

    Seen dialog;
    windowdriver::answerFileDialog(path, &dialog);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog.shown);
    QCOMPARE(dialog.title, QString("Save Image"));
    QCOMPARE(windowdriver::shownTitle(window), QString("first.png"));
    QCOMPARE(window->fileName(), path);
    QVERIFY(!canvas->isChanged());
    const QImage written(path);
    QCOMPARE(written.size(), QSize(800, 600));
    QCOMPARE(written.pixel(799, 599), 0xff804020u);
    QCOMPARE(QDir(fixture->folderPath()).entryList(QDir::Files), QStringList {"first.png"});
}

void TestMainWindowIo::saveAsAlwaysShowsDialog()
{
    const QString path = fixture->filePath("named.png");
    windowdriver::answerFileDialog(path);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(windowdriver::shownTitle(window), QString("named.png"));

    // The document has a name now; Save As still asks, and the new name wins.
    const QString other = fixture->filePath("renamed.bmp");
    Seen dialog;
    windowdriver::answerFileDialog(other, &dialog);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(dialog.shown);
    QCOMPARE(windowdriver::shownTitle(window), QString("renamed.bmp"));
    QCOMPARE(QImageReader(other).format(), QByteArray("bmp"));
}

void TestMainWindowIo::cancelledSaveKeepsTitleAndFlag()
{
    Canvas* canvas = window->canvas();
    canvas->setChanged(true);
    Seen dialog;
    windowdriver::cancelFileDialog(&dialog);
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog.shown);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));
    QVERIFY(window->fileName().isEmpty());
    QVERIFY(canvas->isChanged());
    QVERIFY(QDir(fixture->folderPath()).entryList(QDir::Files).isEmpty());
}

// With no delay the save's progress shows from its second row on; its Cancel
// stops the save without a word, the old file and the document as they were.
void TestMainWindowIo::cancelledProgressKeepsOldFile()
{
    const QString path = fixture->filePath("old.png");
    const QByteArray oldBytes("the old file, which must survive byte for byte");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldBytes);
    }
    Canvas* canvas = window->canvas();
    canvas->setChanged(true);
    ProgressDialog::setMinimumDurationOfAll(0);
    Seen progress;
    int rows = 0;
    windowdriver::answerFileDialog(path, nullptr, [&]() {
        windowdriver::answerNext("QProgressDialog", [&](QWidget* modal) {
            windowdriver::record(modal, &progress);
            rows = static_cast<QProgressDialog*>(modal)->maximum();
            static_cast<QProgressDialog*>(modal)->cancel();
        });
    });
    windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);

    QVERIFY(progress.shown);
    QCOMPARE(rows, canvas->image().height());
    QCOMPARE(file_bytes(path), oldBytes);
    QCOMPARE(QDir(fixture->folderPath()).entryList(QDir::Files | QDir::Hidden), QStringList {"old.png"});
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));
    QVERIFY(canvas->isChanged());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindowIo::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("fileSizeLimit"); // 0: none
    QTest::addColumn<bool>("noisy"); // a picture that compresses badly

    QTest::newRow("no writer for the suffix") << "old.xyz" << "suffix \".xyz\"" << qint64(0) << false;
    QTest::newRow("missing folder") << "missing/old.png" << "does not exist" << qint64(0) << false;
    // Writes past the size limit fail as on a full disk: the BMP runs into it
    // while the writer is still at work, the small PNG only when the file is
    // committed (it fits in the file's write buffer).
    QTest::newRow("disk full mid-file") << "old.bmp" << "File too large" << qint64(64 * 1024) << true;
    QTest::newRow("disk full at commit") << "old.png" << "File too large" << qint64(1024) << false;
}

void TestMainWindowIo::failedSaveKeepsOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(bool, noisy);

    const QString path = fixture->filePath(name);
    const QByteArray oldBytes("the old file, which must survive byte for byte");
    if (QFileInfo(path).absoluteDir().exists()) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldBytes);
    }
    const QStringList filesBefore = QDir(fixture->folderPath()).entryList(QDir::Files | QDir::Hidden);

    Canvas* canvas = window->canvas();
    for (int y = 0; noisy && y < canvas->image().height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(canvas->image().scanLine(y));
        for (int x = 0; x < canvas->image().width(); ++x)
            line[x] = 0xff000000u | quint32(x * 7919 + y * 104729);
    }
    canvas->setChanged(true);

    Seen dialog;
    Seen warning;
    windowdriver::answerFileDialog(path, &dialog, [&warning]() {
        windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    });
    {
        FileSizeLimit limit(fileSizeLimit > 0 ? rlim_t(fileSizeLimit) : RLIM_INFINITY);
        QVERIFY(limit.ok);
        windowdriver::press(window, Qt::Key_S, Qt::ControlModifier);
    }

    QVERIFY(dialog.shown);
    QVERIFY(warning.shown);
    QCOMPARE(warning.className, QString("QMessageBox"));
    QCOMPARE(warning.title, QString("Save Image"));
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(path)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    if (QFileInfo(path).absoluteDir().exists())
        QCOMPARE(file_bytes(path), oldBytes);
    else
        QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(fixture->folderPath()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled*"));
    QVERIFY(window->fileName().isEmpty());
    QVERIFY(canvas->isChanged());
}

void TestMainWindowIo::tooLargeImageIsRefused()
{
    const QString path = fixture->filePath("huge.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png_claiming(40000, 40000));
    file.close();

    QImage image;
    QString reason;
    QVERIFY(!load_image(path, &image, &reason));
    QVERIFY(image.isNull());
    QVERIFY2(reason.contains("too large: 40000 x 40000"), qPrintable(reason));

    Canvas* canvas = window->canvas();
    Seen warning;
    windowdriver::answerFileDialog(path, nullptr, [&warning]() {
        windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
    });
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(warning.shown);
    QVERIFY2(warning.text.contains("huge.png"), qPrintable(warning.text));
    QVERIFY2(warning.text.contains("too large: 40000 x 40000"), qPrintable(warning.text));
    QCOMPARE(window->canvas(), canvas);
    QCOMPARE(windowdriver::shownTitle(window), QString("Untitled"));
}

// Qt refuses more than 128 MB of decoded pixels unless told otherwise;
// 6000 x 6000 at 32 bits is 144 MB.
void TestMainWindowIo::imageAboveQtDefaultLimitOpens()
{
    const QString path = fixture->filePath("big.png");
    {
        QImage big(6000, 6000, QImage::Format_RGB32);
        big.fill(0xff204060);
        big.setPixel(5999, 5999, 0xffff0000);
        QVERIFY(big.save(path));
    }
    QImage image;
    QString reason;
    QVERIFY2(load_image(path, &image, &reason), qPrintable(reason));
    QCOMPARE(image.size(), QSize(6000, 6000));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.pixel(5999, 5999), 0xffff0000u);
    QCOMPARE(image.pixel(0, 0), 0xff204060u);
}

void TestMainWindowIo::orientationTagIsApplied()
{
    // Stored 3 x 2, tagged "rotate 90 degrees clockwise": it opens 2 x 3.
    QImage stored(3, 2, QImage::Format_RGB32);
    stored.fill(0xff0000ff);
    stored.setPixel(0, 0, 0xffff0000);
    const QString path = fixture->filePath("rotated.tiff");
    QImageWriter writer(path);
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY2(writer.write(stored), qPrintable(writer.errorString()));

    Seen warning;
    windowdriver::answerFileDialog(path);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(windowdriver::shownTitle(window), QString("rotated.tiff"));
    const QImage& opened = window->canvas()->image();
    QCOMPARE(opened.size(), QSize(2, 3));
    // The stored top-left corner is the top-right corner once turned.
    QCOMPARE(opened.pixel(1, 0), 0xffff0000u);
    QCOMPARE(opened.pixel(0, 0), 0xff0000ffu);
}

QTEST_MAIN(TestMainWindowIo)
#include "tst_imageio_openandsave.moc"
