#include "loadimage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <jpeglib.h>

// JPEG scans as encoders write them: restart markers between MCUs and 0xff
// bytes of the entropy-coded data stuffed with 0x00. They open whole and
// also cut just before their end marker, as most decoders allow, but not
// cut inside the scan.
class TestJpegRestarts : public QObject
{
    Q_OBJECT

private slots:
    void scansOpen_data();
    void scansOpen();
};

namespace {

// A noisy RGB picture: its entropy-coded data holds many 0xff bytes.
QImage noisy_picture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator random(11);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width() * 3; ++x)
            row[x] = uchar(x / 3 * 4 + y * 2 + int(random.bounded(40)));
    }
    return image;
}

// `image` as a baseline JPEG at quality 100 without chroma subsampling, a
// restart marker after every `restartMcus` MCUs (0: none).
QByteArray encode(const QImage& image, int restartMcus)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&info, &buffer, &bytes);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.restart_interval = unsigned(restartMcus);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char*>(buffer), int(bytes));
    free(buffer);
    return file;
}

// The markers 0xff 0xd0..0xd7 and the stuffed 0xff 0x00 pairs after the
// start of scan.
void count_scan_bytes(const QByteArray& file, int* restarts, int* stuffed)
{
    *restarts = 0;
    *stuffed = 0;
    for (int i = int(file.indexOf("\xff\xda")) + 2; i + 1 < file.size(); ++i) {
        if (uchar(file[i]) != 0xff)
            continue;
        const uchar next = uchar(file[i + 1]);
        if (next == 0x00)
            ++*stuffed;
        else if (next >= 0xd0 && next <= 0xd7)
            ++*restarts;
    }
}

} // namespace

void TestJpegRestarts::scansOpen_data()
{
    QTest::addColumn<int>("restartMcus");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("opens");
    // 64 x 40 pixels at 8 x 8 MCUs: 40 MCUs, 5 rows of 8.
    for (int interval : {0, 1, 8}) {
        const QString name = interval == 0 ? "no restarts" : QString("restart every %1 MCU").arg(interval);
        QTest::newRow(qPrintable(name + ", whole")) << interval << 0 << true;
        QTest::newRow(qPrintable(name + ", cut before the end marker")) << interval << 2 << true;
        QTest::newRow(qPrintable(name + ", cut inside the scan")) << interval << 400 << false;
    }
}

// The pixels that open are the encoded ones within what quality 100 keeps;
// a scan cut short is refused with the loader's reason.
void TestJpegRestarts::scansOpen()
{
    QFETCH(int, restartMcus);
    QFETCH(int, cut);
    QFETCH(bool, opens);
    const QImage picture = noisy_picture(QSize(64, 40));
    QByteArray file = encode(picture, restartMcus);
    int restarts = 0;
    int stuffed = 0;
    count_scan_bytes(file, &restarts, &stuffed);
    QCOMPARE(restarts, restartMcus ? (40 + restartMcus - 1) / restartMcus - 1 : 0);
    QVERIFY(stuffed > 0);
    QVERIFY(file.endsWith("\xff\xd9"));
    file.chop(cut);

    QTemporaryDir folder;
    const QString path = folder.filePath("scan.jpg");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    QImage image;
    QString reason;
    QCOMPARE(load_image(path, &image, &reason), opens);
    if (!opens) {
        QVERIFY(image.isNull());
        QVERIFY(!reason.isEmpty());
        return;
    }
    QCOMPARE(image.size(), picture.size());
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* source = picture.constScanLine(y);
        const auto* opened = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            QCOMPARE(qAlpha(opened[x]), 255);
            worst = std::max({worst, std::abs(qRed(opened[x]) - source[3 * x]),
                              std::abs(qGreen(opened[x]) - source[3 * x + 1]),
                              std::abs(qBlue(opened[x]) - source[3 * x + 2])});
        }
    }
    QVERIFY2(worst <= 6, qPrintable(QString("largest difference %1").arg(worst)));
}

QTEST_MAIN(TestJpegRestarts)
#include "tst_imageio_jpegrestarts.moc"
