/*
 * Generates picture files, whole, cut short or with altered headers, and checks that load_image
 * gives the expected pixels or refuses with a reason, and that a refusal reaches the user through
 * MainWindow without harming the open document. Qt Test runs each _data function before the test
 * of the same name, which then runs once per row. Rows for load_image and the window carry only a
 * path into one shared temporary folder, so file names must differ between rows. inspect_file is
 * tested separately, on the prefixes of a few small files. The generators are checked first, as
 * the later expectations rest on them.
 */
#include "canvas.h"
#include "corpus.h"
#include "inspectfile.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using windowdriver::Seen;

namespace {

// Generous: a hang guard, not a benchmark. Runs under a slow checker such as
// valgrind widen it by PINTAMO_TIME_SCALE.
const qint64 hangGuardMs = 10000 * qMax(1, qEnvironmentVariableIntValue("PINTAMO_TIME_SCALE"));

// Brings an expected picture to the one format fileOpensOrIsRefused demands of load_image; without
// it, a row given an RGB32 picture would fail on format alone.
QImage premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The colour is stored as it is, without any conversion, so the caller must premultiply it: blue
// at alpha 128 is 0x80000080, not 0x800000ff.
QImage filled(int width, int height, QRgb premultipliedColour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultipliedColour);
    return image;
}

// Empty when every channel of every pixel is within `tolerance`, otherwise
// the first pixel that is not.
QString difference_within(const QImage& actual, const QImage& expected, int tolerance)
{
    // The loop below walks both pictures by the size of `actual` and as 32-bit pixels, so pictures
    // of unequal size or format must not reach it. They go to the exact comparison, as does
    // tolerance 0.
    if (actual.size() != expected.size() || actual.format() != expected.format() || tolerance == 0)
        return testutil::imageDifference(actual, expected);
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        // Each byte is compared by itself, as int because an unsigned difference would wrap below
        // zero. With tolerance 1, 0x80000080 matches 0x8000007f but not 0x8000007e.
        for (int x = 0; x < actual.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (qAbs(int((a[x] >> shift) & 0xff) - int((e[x] >> shift) & 0xff)) > tolerance)
                    return QString("pixel (%1, %2) is 0x%3, expected 0x%4 within %5")
                        .arg(x).arg(y).arg(a[x], 8, 16, QChar('0')).arg(e[x], 8, 16, QChar('0'))
                        .arg(tolerance);
    }
    return QString();
}

// A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type, so
// the header's data begins at byte 16. There, index 8 is the bit depth and index 9 the colour
// type. A file too short gives an empty array, which fails the comparison instead of reading past
// the end.
QByteArray ihdr_field(const QByteArray& png, int index)
{
    return png.mid(16 + index, 1);
}

} // namespace

// Opening every kind of file a user may come across: each is opened with
// the right pixels, or refused with a reason, quickly and without a crash.
class TestCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void generatedFilesAreWhatTheyClaim();
    void everyCutIsNoticed_data();
    void everyCutIsNoticed();
    void fileOpensOrIsRefused_data();
    void fileOpensOrIsRefused();
    void refusalThroughWindowLeavesDocument_data();
    void refusalThroughWindowLeavesDocument();

private:
    // Writes `bytes` as `fileName` in the corpus folder and adds a row.
    void opens(const char* name, const QString& fileName, const QByteArray& bytes,
               const QImage& expected, int tolerance = 0);
    // `reason` needs to be only a part of the message, since the test looks for it with
    // contains().
    void refused(const char* name, const QString& fileName, const QByteArray& bytes,
                 const QString& reason);
    QString write(const QString& fileName, const QByteArray& bytes);

    // Lives as long as the test object, so a path stored in a row stays valid until its test has
    // run; the folder is removed with the object.
    QTemporaryDir dir;
};

void TestCorpus::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the test functions, which would otherwise stop
    // at their first write().
    QVERIFY(dir.isValid());
}

QString TestCorpus::write(const QString& fileName, const QByteArray& bytes)
{
    const QString path = dir.filePath(fileName);
    // QVERIFY returns without a value and so cannot be used in a function that returns a string.
    // Ending the whole run also ensures that no row is added for a file that was not written.
    if (!corpus::write_file(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestCorpus::opens(const char* name, const QString& fileName, const QByteArray& bytes,
                       const QImage& expected, int tolerance)
{
    // The values must follow the order and types of the columns in fileOpensOrIsRefused_data,
    // which has to add those columns before its first call here.
    QTest::newRow(name) << write(fileName, bytes) << true << premultiplied(expected) << tolerance
                        << QString();
}

void TestCorpus::refused(const char* name, const QString& fileName, const QByteArray& bytes,
                         const QString& reason)
{
    // The null picture and the 0 only fill their columns: the test returns before it reads them
    // when a refusal is expected.
    QTest::newRow(name) << write(fileName, bytes) << false << QImage() << 0 << reason;
}

// The generators make what the rows below take them for.
void TestCorpus::generatedFilesAreWhatTheyClaim()
{
    QImage deep(2, 1, QImage::Format_RGBA64);
    deep.fill(Qt::red);
    const QByteArray deepPng = corpus::encoded(deep, "png");
    QCOMPARE(ihdr_field(deepPng, 8), QByteArray(1, 16)); // bit depth
    QImage palette(2, 1, QImage::Format_Indexed8);
    // The second entry's alpha of 128 is what calls for a tRNS chunk, checked below.
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 128)});
    palette.fill(1);
    const QByteArray palettePng = corpus::encoded(palette, "png");
    QCOMPARE(ihdr_field(palettePng, 9), QByteArray(1, 3)); // colour type: palette
    QVERIFY(corpus::png_chunk_offset(palettePng, "tRNS") > 0);
    QCOMPARE(ihdr_field(corpus::png_grey_alpha(), 9), QByteArray(1, 4)); // grey and alpha

    const QByteArray progressive = corpus::encoded(corpus::smooth_picture(64, 64), "jpeg", 90, true);
    // 0xda starts a scan. A baseline file may hold all components in one, so several scans show
    // that the progressive setting took effect.
    QVERIFY(corpus::jpeg_marker_offsets(progressive, 0xda).size() > 2);
    // The repeated scans are valid: the picture decodes as without them.
    const QByteArray manyScans = corpus::jpeg_with_scans(64, 64, 3000);
    QCOMPARE(corpus::jpeg_marker_offsets(manyScans, 0xda).size(), 3000);
    const QImage fewScansImage = QImage::fromData(corpus::jpeg_with_scans(64, 64, 10), "jpeg");
    // Makes sure that the comparison below rests on a picture that really decoded, not on two
    // failures.
    QVERIFY(!fewScansImage.isNull());
    COMPARE_IMAGES(QImage::fromData(manyScans, "jpeg"), fewScansImage);
    const QByteArray cmyk = corpus::jpeg_cmyk({{{0, 0, 0, 0}}});
    // The default of -1 makes a file without this marker fail the check below, instead of having
    // an unrelated byte read as its component count.
    const int frame = corpus::jpeg_marker_offsets(cmyk, 0xc0).value(0, -1);
    QVERIFY(frame > 0);
    // From the marker's first byte: 2 bytes of marker, 2 of length, 1 of precision, 2 of height
    // and 2 of width, which puts the component count at offset 9.
    QCOMPARE(int(cmyk[frame + 9]), 4); // components

    QBuffer big;
    big.setData(corpus::png_black(20000, 20000));
    QImageReader reader(&big);
    // The size comes from the header alone, so it can be asked for before the allocation limit is
    // raised.
    QCOMPARE(reader.size(), QSize(20000, 20000));
    // Decoded at 1 bit per pixel, but Qt weighs it against its allocation
    // limit at 32: 1.6 GB.
    QImageReader::setAllocationLimit(2048);
    // 20000 x 20000 x 4 bytes are about 1526 MiB, below the 2048 just set. The limit is static: it
    // holds for readers made later in this process too, until it is set again.
    QCOMPARE(reader.read().size(), QSize(20000, 20000));
    QBuffer animated;
    animated.setData(corpus::gif_animated(4, 3, QByteArray("\x01\x03", 2)));
    QImageReader frames(&animated);
    // One frame for each byte given. The row that expects the first frame thus has a second one
    // that could be taken by mistake.
    QCOMPARE(frames.imageCount(), 2);
}

void TestCorpus::everyCutIsNoticed_data()
{
    // Handed to inspect_file with the bytes, so that even a cut too short to be recognised is
    // walked as the format it came from.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("bytes");
    // Trailing bytes that hold no picture data: every cut into them is taken
    // as complete, every longer cut as incomplete.
    QTest::addColumn<int>("spare");

    const QImage smooth = corpus::smooth_picture(48, 40);
    // Baseline JPEGs open without their end marker (a common damage), so
    // long as the last scan holds every block.
    QTest::newRow("jpeg baseline") << QByteArray("jpeg") << corpus::encoded(smooth, "jpeg", 90) << 2;
    // Nothing is spare here: a progressive file that stops after a whole scan may lack later
    // refinements, so even losing the last byte of the end marker has to be noticed.
    QTest::newRow("jpeg progressive")
        << QByteArray("jpeg") << corpus::encoded(smooth, "jpeg", 90, true) << 0;
    QTest::newRow("jpeg CMYK") << QByteArray("jpeg")
                               << corpus::jpeg_cmyk({{{1, 2, 3, 4}}, {{250, 251, 252, 253}}}) << 2;
    // The last data byte may hold only the end code; then the block
    // terminator and the trailer.
    QTest::newRow("gif") << QByteArray("gif")
                         << corpus::gif_file(40, 30, {corpus::gif_image_data(
                                                         corpus::gif_noise_indices(40, 30, 5))})
                         << 3;
    // The end-of-bitmap code follows the last row's end.
    QTest::newRow("bmp RLE8") << QByteArray("bmp")
                              << corpus::bmp_runs(20, 3, 8, corpus::random_bytes(60, 9)) << 2;
    // 33 pixels of 3 bytes: one byte of padding after the last row.
    QTest::newRow("bmp") << QByteArray("bmp") << corpus::encoded(corpus::busy_picture(33, 5), "bmp")
                         << 1;
}

// Every cut before the end of the picture data is reported, and walking any
// cut file stays inside its bytes (each prefix is copied to a buffer of
// exactly its size, so a sanitizer build catches a read past it).
void TestCorpus::everyCutIsNoticed()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(int, spare);

    const auto complete = [&](int length) {
        QBuffer cut;
        cut.setData(bytes.left(length));
        // A QBuffer starts closed. A new one for each cut also starts reading at byte 0.
        cut.open(QIODevice::ReadOnly);
        return inspect_file(format, &cut).complete;
    };
    // With 100 bytes and 2 spare, lengths 98, 99 and 100 must be complete here, and 0 to 97
    // incomplete in the loop below.
    for (int length = bytes.size() - spare; length <= bytes.size(); ++length)
        if (!complete(length))
            QFAIL(qPrintable(QString("%1 of %2 bytes taken as incomplete").arg(length).arg(bytes.size())));
    // Starts at the empty file. The file is walked once per length, so the work grows with the
    // square of its size; the rows should keep to small pictures.
    for (int length = 0; length < bytes.size() - spare; ++length)
        if (complete(length))
            QFAIL(qPrintable(QString("cut at %1 of %2 bytes taken as complete")
                                 .arg(length).arg(bytes.size())));
}

void TestCorpus::fileOpensOrIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("expectOpens");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("reason");

    const QString notImage = "not an image";
    const QString damaged = "damaged or incomplete";

    refused("empty file", "empty.png", QByteArray(), "the file is empty");
    // Opening a pipe for reading waits until some process writes to it, so the refusal has to come
    // from the kind of file. The time check in the test could not break off such a wait, as it
    // runs only after load_image returns.
    const QString pipe = dir.filePath("pipe.png");
    if (mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0)
        QTest::newRow("named pipe") << pipe << false << QImage() << 0 << "a device or a pipe";
    else
        qWarning("cannot make a named pipe here: that row is left out");
    refused("random bytes", "random.png", corpus::random_bytes(4096, 1), notImage);
    refused("text with an image suffix", "notes.jpg",
            "Shopping list:\n- mushrooms\n- more mushrooms\n", notImage);

    // PNG is lossless, so this picture is expected back exactly, with no tolerance.
    const QImage busy = corpus::busy_picture(64, 64);
    const QByteArray png = corpus::encoded(busy, "png");
    const int idat = corpus::png_chunk_offset(png, "IDAT");
    refused("png signature only", "signature.png", png.left(8), damaged);
    refused("png header only", "header.png", png.left(idat), damaged);
    // Halfway between the start of the IDAT chunk and the end of the file.
    refused("png cut mid-IDAT", "half.png", png.left((idat + png.size()) / 2), damaged);
    // The end chunk carries no data, so it is 12 bytes: 4 of length, 4 of type and 4 of CRC.
    refused("png without IEND", "no-end.png", png.left(png.size() - 12), damaged);
    // IHDR and IDAT are critical chunks, without which there is no picture to show, so a failed
    // check in either refuses the file.
    refused("png bad CRC in IHDR", "crc-header.png", corpus::png_with_bad_crc(png, "IHDR"), damaged);
    refused("png bad CRC in IDAT", "crc-data.png", corpus::png_with_bad_crc(png, "IDAT"), damaged);
    // An ancillary chunk fails its check: it is dropped, the picture is intact.
    opens("png bad CRC in a text chunk", "crc-text.png",
          corpus::png_with_bad_crc(corpus::png_with_text(png), "tEXt"), busy);

    // JPEG is lossy, so the rows that open this picture allow each channel to be off by 6.
    const QImage smooth = corpus::smooth_picture(256, 256);
    const QByteArray jpeg = corpus::encoded(smooth, "jpeg", 90);
    // The first scan marker comes after the tables and the frame header; what lies before it holds
    // no picture data.
    const int scan = corpus::jpeg_marker_offsets(jpeg, 0xda).value(0);
    opens("jpeg baseline", "baseline.jpg", jpeg, smooth, 6);
    opens("jpeg with bytes after its end", "trailing.jpg", jpeg + QByteArray(100, 'x'), smooth, 6);
    refused("jpeg start marker only", "start.jpg", jpeg.left(2), damaged);
    refused("jpeg header only", "tables.jpg", jpeg.left(scan), damaged);
    refused("jpeg cut mid-scan", "half.jpg", jpeg.left((scan + jpeg.size()) / 2), damaged);
    // The end marker is 2 bytes long. Losing one or both of them leaves the scan whole, while a
    // third byte off the end comes out of the picture data and the file is refused.
    opens("jpeg without end marker", "no-end.jpg", jpeg.left(jpeg.size() - 2), smooth, 6);
    opens("jpeg without the end marker's last byte", "half-end.jpg", jpeg.left(jpeg.size() - 1),
          smooth, 6);
    refused("jpeg without end marker, cut in its last scan byte", "no-end-cut.jpg",
            jpeg.left(jpeg.size() - 3), damaged);
    const QByteArray progressive = corpus::encoded(smooth, "jpeg", 90, true);
    opens("jpeg progressive", "progressive.jpg", progressive, smooth, 6);
    // Offsets count from 0, so value(3) is where the fourth scan starts and exactly three scans
    // are kept.
    refused("jpeg progressive cut after three scans", "progressive-cut.jpg",
            progressive.left(corpus::jpeg_marker_offsets(progressive, 0xda).value(3)), damaged);
    refused("jpeg with 5000 scans", "scans.jpg", corpus::jpeg_with_scans(2048, 2048, 5000),
            "stored in 5000 passes, too many");
    // This row and the next hold the limit from both sides: 200 scans open, 201 do not. The
    // picture is small in both, so only the count can decide.
    opens("jpeg with 200 scans", "scans-200.jpg", corpus::jpeg_with_scans(256, 256, 200),
          smooth, 6);
    refused("jpeg with 201 scans", "scans-201.jpg", corpus::jpeg_with_scans(256, 256, 201),
            "201 passes");

    // A copy, so that `jpeg` keeps its true size.
    QByteArray claimingJpeg = jpeg;
    const int frame = corpus::jpeg_marker_offsets(jpeg, 0xc0).value(0);
    // Counted from the frame marker, the height is at offset 5 and the width at 7, both big-endian
    // and 16 bits wide. The height comes first in the file, but the message names the width first.
    qToBigEndian(quint16(60000), claimingJpeg.data() + frame + 5);
    qToBigEndian(quint16(50000), claimingJpeg.data() + frame + 7);
    refused("jpeg claiming 50000 x 60000", "claims.jpg", claimingJpeg,
            "too large: 50000 x 60000 pixels");
    refused("png claiming 40000 x 40000", "claims.png", corpus::png_claiming(40000, 40000),
            "too large: 40000 x 40000 pixels");
    // Beyond what the PNG library accepts at all.
    refused("png claiming 2^31-1 square", "claims-max.png",
            corpus::png_claiming(0x7fffffff, 0x7fffffff), damaged);
    // Within the limit, but the data is missing.
    refused("png claiming 16000 x 16000", "claims-16000.png", corpus::png_claiming(16000, 16000),
            damaged);
    // Unlike the PNG, GIF and TIFF rows with sides of this order, the reason expected here is
    // damage, not size.
    refused("bmp claiming 100000 x 100000", "claims.bmp", corpus::bmp_claiming(100000, 100000),
            damaged);
    refused("bmp claiming 16000 x 16000", "claims-16000.bmp", corpus::bmp_claiming(16000, 16000),
            damaged);
    // A negative height marks a BMP stored from the top row down, so the number of rows is its
    // absolute value.
    refused("bmp claiming 16000 x -16000", "claims-top-down.bmp",
            corpus::bmp_claiming(16000, -16000), damaged);
    // 65535 is the largest side that GIF's 16-bit size fields can hold.
    refused("gif claiming 65535 x 65535", "claims.gif", corpus::gif_claiming(65535, 65535),
            "too large: 65535 x 65535 pixels");
    refused("gif claiming 16000 x 16000", "claims-16000.gif", corpus::gif_claiming(16000, 16000),
            damaged);
    refused("tiff claiming 100000 x 100000", "claims.tif", corpus::tiff_claiming(100000, 100000),
            "too large: 100000 x 100000 pixels");
    refused("tiff claiming 16000 x 16000", "claims-16000.tif",
            corpus::tiff_claiming(16000, 16000), damaged);
    // This file is whole and does decode, as the generator test shows, so it is refused for its
    // size alone. With the 16000 x 16000 rows it puts the limit between 256 and 400 million
    // pixels.
    refused("png 20000 x 20000", "huge.png", corpus::png_black(20000, 20000),
            "too large: 20000 x 20000 pixels");

    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(0xff336699);
    opens("1 x 1", "single.png", corpus::encoded(single, "png"), single);
    // A side of 20000 is no reason to refuse by itself: this picture has only 20000 pixels in all.
    const QImage tall = corpus::busy_picture(1, 20000);
    opens("1 x 20000", "tall.png", corpus::encoded(tall, "png"), tall);
    const QImage wide = corpus::busy_picture(20000, 1);
    opens("20000 x 1", "wide.png", corpus::encoded(wide, "png"), wide);

    QImage deep(3, 1, QImage::Format_RGBA64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(0xffff, 0x8080, 0x0000, 0xffff));
    deep.setPixelColor(1, 0, QColor::fromRgba64(0x0000, 0x0000, 0xffff, 0x8080));
    deep.setPixelColor(2, 0, QColor::fromRgba64(0xffff, 0xffff, 0xffff, 0x0000));
    // Worked by hand: 0x8080 in 16 bits is 0x80 in 8; full blue at alpha 0x80 premultiplies to
    // 0x80; and at alpha 0 nothing is left of the white. The tolerance of 1 leaves room for
    // rounding on the way from 16 bits.
    QImage deepExpected = filled(3, 1, 0xffff8000);
    deepExpected.setPixel(1, 0, 0x80000080);
    deepExpected.setPixel(2, 0, 0x00000000);
    opens("png 16-bit", "deep.png", corpus::encoded(deep, "png"), deepExpected, 1);

    QImage palette(3, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 128), qRgba(0, 255, 0, 0)});
    for (int x = 0; x < 3; ++x)
        palette.setPixel(x, 0, uint(x));
    // The palette's colours are not premultiplied, but the opened picture is: blue 255 at alpha
    // 128 becomes 128, and green at alpha 0 becomes 0.
    QImage paletteExpected = filled(3, 1, 0xffff0000);
    paletteExpected.setPixel(1, 0, 0x80000080);
    paletteExpected.setPixel(2, 0, 0x00000000);
    opens("png palette with tRNS", "palette.png", corpus::encoded(palette, "png"), paletteExpected);

    // Premultiplied, a channel cannot exceed its alpha: 0x80808080 is white at alpha 128, and
    // 0x40202020 a middle grey at alpha 64.
    QImage greyAlpha = filled(2, 1, 0x80808080);
    greyAlpha.setPixel(1, 0, 0x40202020);
    opens("png grey with alpha", "grey-alpha.png", corpus::png_grey_alpha(), greyAlpha);
    // The transparent colour is matched at all 16 bits: the white that
    // differs in its last bit stays opaque.
    QImage keyed = filled(2, 2, 0);
    // The other two pixels, (0, 0) and (1, 1), keep the 0 of the fill and are expected
    // transparent.
    keyed.setPixel(1, 0, 0xffffffff);
    keyed.setPixel(0, 1, 0xff804020);
    opens("png 16-bit RGB with a transparent colour", "keyed.png", corpus::png_rgb16_keyed(false),
          keyed, 1);
    // Interlacing stores the pixels in another order, over several passes, and must lead to the
    // same picture.
    opens("png 16-bit RGB with a transparent colour, interlaced", "keyed-interlaced.png",
          corpus::png_rgb16_keyed(true), keyed, 1);
    const QImage clear = filled(32, 32, 0);
    opens("png fully transparent", "clear.png", corpus::encoded(clear, "png"), clear);

    // Stored inverted (255: no ink): orange, then cyan at half black.
    QImage cmykExpected = filled(16, 8, 0xffff8000);
    // Each colour fills a block of 8 x 8. With inverted values a channel is ink x black / 255, so
    // the second block has red 0 x 128 / 255 = 0, and green and blue 255 x 128 / 255 = 128.
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            cmykExpected.setPixel(x, y, 0xff008080);
    opens("jpeg CMYK", "cmyk.jpg",
          corpus::jpeg_cmyk({{{255, 128, 0, 255}}, {{0, 255, 255, 128}}}), cmykExpected, 1);

    opens("gif animated, first frame", "animated.gif",
          corpus::gif_animated(4, 3, QByteArray("\x01\x03", 2)), filled(4, 3, 0xffff0000));
    const QByteArray noise = corpus::gif_noise_indices(128, 128, 3);
    // The noise indices select from this table, so they must stay within 0 to 3.
    const QRgb gifPalette[4] = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff};
    QImage noiseExpected(128, 128, QImage::Format_ARGB32_Premultiplied);
    // The indices run row by row: number 300 is at x = 300 % 128 = 44, y = 300 / 128 = 2.
    for (int i = 0; i < noise.size(); ++i)
        noiseExpected.setPixel(i % 128, i / 128, gifPalette[int(noise[i])]);
    const QByteArray noiseGif = corpus::gif_file(128, 128, {corpus::gif_image_data(noise)});
    opens("gif whose dictionary fills up", "noise.gif", noiseGif, noiseExpected);
    // The trailer is a single byte after the picture data, so losing it costs no pixel.
    opens("gif without trailer", "no-trailer.gif", noiseGif.left(noiseGif.size() - 1),
          noiseExpected);
    refused("gif cut mid-frame", "half.gif", noiseGif.left(noiseGif.size() / 2), damaged);

    // With an odd width, a reader that forgot the row padding would drift by a byte more on each
    // row and give wrong colours.
    const QImage odd = corpus::busy_picture(33, 17);
    const QByteArray bmp = corpus::encoded(odd, "bmp");
    opens("bmp with padded rows", "odd.bmp", bmp, odd);
    refused("bmp cut mid-rows", "half.bmp", bmp.left(bmp.size() / 2), damaged);
    for (const int bits : {8, 4}) {
        // Bands of four rows, each band in runs of several lengths.
        const int width = 300, height = 12;
        QByteArray indices(width * height, '\0');
        QImage runsExpected(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Runs are 7 + y pixels long, so 7 in the first row and 18 in the last. At x =
                // 100, y = 5 the index is 100 / 12 + 5 / 4 = 9. With 4 bits the index wraps at 16;
                // with 8 it never gets that far, as it stays below 45.
                const int index = ((x / (7 + y)) + y / 4) % (1 << bits);
                indices[y * width + x] = char(index);
                // Spreads the indices evenly from black to white: index 9 is grey 9 x 255 / 15 =
                // 153 with 4 bits, and grey 9 with 8.
                const int grey = index * 255 / ((1 << bits) - 1);
                runsExpected.setPixel(x, y, qRgb(grey, grey, grey));
            }
        const QByteArray runs = corpus::bmp_runs(width, height, bits, indices);
        // Passed on as const char*. newRow copies the name, so neither this array nor the
        // temporary made for the cut row has to outlive its call.
        const QByteArray name = "bmp RLE" + QByteArray::number(bits);
        opens(name, QString("runs%1.bmp").arg(bits), runs, runsExpected);
        refused(name + " cut mid-rows", QString("runs%1-half.bmp").arg(bits),
                runs.left(runs.size() / 2), damaged);
    }
    // Four rows of runs, no end code, a header that claims 16000 rows.
    QByteArray claimingRuns = corpus::bmp_runs(16000, 4, 8, QByteArray(16000 * 4, '\1'));
    // Takes off the 2-byte end-of-bitmap code, so that the data just stops after the fourth row.
    claimingRuns.chop(2);
    // The height follows the 14-byte file header, the 4-byte size of the next header and the
    // 4-byte width: 14 + 4 + 4 = 22. BMP numbers are little-endian.
    qToLittleEndian(quint32(16000), claimingRuns.data() + 22);
    refused("bmp RLE8 claiming 16000 x 16000, four rows of runs", "runs-claims.bmp", claimingRuns,
            damaged);

    // SVG comes from a plug-in that may not be installed, and then no SVG file could open.
    if (QImageReader::supportedImageFormats().contains("svg")) {
        QImage drawing = filled(40, 30, 0xffff0000);
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                drawing.setPixel(x, y, 0xff0000ff);
        // The colours meet between columns 19 and 20, on a pixel boundary, so no blended column is
        // expected and no tolerance is needed.
        opens("svg at its size", "drawing.svg", corpus::svg_file(40, 30), drawing);
        refused("svg claiming 100000 x 100000", "claims.svg", corpus::svg_file(100000, 100000),
                "too large: 100000 x 100000 pixels");
    } else {
        qWarning("no SVG image plug-in (Debian package libqt6svg6): SVG rows left out");
    }

    // The format has to be told from the content, as the suffix is wrong.
    opens("png named .jpg", "really-png.jpg", png, busy);
}

void TestCorpus::fileOpensOrIsRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, expectOpens);
    QFETCH(QImage, expected);
    QFETCH(int, tolerance);
    QFETCH(QString, reason);

    QImage untouched(3, 2, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(0xff102030);
    // Shares its pixels with `untouched` until one of them is written to. A load that changed the
    // picture before refusing would show up as a difference between the two.
    QImage image = untouched;
    QString why;
    QElapsedTimer timer;
    timer.start();
    const bool opened = load_image(path, &image, &why);
    const qint64 ms = timer.elapsed();
    qInfo("%s: %s in %lld ms", qPrintable(QFileInfo(path).fileName()),
          opened ? "opened" : qPrintable("refused, " + why), ms);

    // Comes before the outcome is looked at, so that a slow refusal fails just as a slow opening
    // does.
    QVERIFY2(ms < hangGuardMs, qPrintable(QString("took %1 ms").arg(ms)));
    if (!expectOpens) {
        QVERIFY2(!opened, "opened, expected a refusal");
        QVERIFY2(why.contains(reason), qPrintable(why));
        COMPARE_IMAGES(image, untouched);
        return;
    }
    QVERIFY2(opened, qPrintable(why));
    // Checked first for a plain message; with another format the pixel comparison below would not
    // apply the tolerance.
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    const QString difference = difference_within(image, expected, tolerance);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// The rows are written with write() directly, since opens() and refused() add values for five
// columns and there are two here. The "window-" prefix keeps the files apart from those of the
// other test in the same folder.
void TestCorpus::refusalThroughWindowLeavesDocument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    const QByteArray jpeg = corpus::encoded(corpus::smooth_picture(256, 256), "jpeg", 90);
    const QByteArray noiseGif =
        corpus::gif_file(128, 128, {corpus::gif_image_data(corpus::gif_noise_indices(128, 128, 3))});
    QTest::newRow("empty file") << write("window-empty.png", QByteArray()) << "the file is empty";
    QTest::newRow("jpeg cut mid-scan")
        << write("window-half.jpg", jpeg.left(jpeg.size() / 2)) << "damaged or incomplete";
    QTest::newRow("gif cut mid-frame")
        << write("window-half.gif", noiseGif.left(noiseGif.size() / 2)) << "damaged or incomplete";
    QTest::newRow("png 20000 x 20000")
        << write("window-huge.png", corpus::png_black(20000, 20000)) << "too large: 20000 x 20000";
    QTest::newRow("jpeg with 5000 scans")
        << write("window-scans.jpg", corpus::jpeg_with_scans(2048, 2048, 5000)) << "5000 passes";
}

// File, Open on a refused file: the warning names the file and the reason;
// the open document keeps its pixels, title and changed flag.
void TestCorpus::refusalThroughWindowLeavesDocument()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);

    WindowFixture fixture;
    QVERIFY(fixture.isReady());
    MainWindow* window = fixture.window();
    const QString basePath = dir.filePath("base.png");
    QVERIFY(corpus::write_file(basePath, corpus::encoded(corpus::busy_picture(50, 40), "png")));
    // The answer has to be waiting before the key is pressed, because the dialog opens in response
    // to it.
    windowdriver::answerFileDialog(basePath);
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    Canvas* canvas = window->canvas();
    QVERIFY(canvas);
    QCOMPARE(window->fileName(), basePath);
    // Written straight into the canvas's picture, which is why the changed flag is set by hand on
    // the next line. Without the flag there would be no prompt about unsaved work.
    canvas->image().setPixel(3, 4, 0xff00ff00); // unsaved work
    canvas->setChanged(true);
    // A deep copy, so no later write to the canvas can reach it. The title and the modified mark
    // are also taken after the edit, as they may depend on it.
    const QImage before = canvas->image().copy();
    const QString title = window->windowTitle();
    const bool modified = window->isWindowModified();

    // Discard at the prompt about the unsaved work, then the file, then the warning.
    Seen prompt;
    Seen warning;
    // Each answer is arranged from inside the one before it, in the order in which the dialogs
    // come up. `warning` is captured by reference and filled in later, so it must outlive the
    // whole chain; `path` is captured by value.
    windowdriver::answerMessageBox(QMessageBox::Discard, &prompt, [path, &warning]() {
        windowdriver::answerFileDialog(path, nullptr, [&warning]() {
            windowdriver::answerMessageBox(QMessageBox::Ok, &warning);
        });
    });
    QElapsedTimer timer;
    timer.start();
    windowdriver::press(window, Qt::Key_O, Qt::ControlModifier);
    // Keeps the event loop running until the warning has been answered, in case that happens only
    // after the key press returns.
    QTRY_VERIFY_WITH_TIMEOUT(warning.shown, int(hangGuardMs));
    const qint64 ms = timer.elapsed();
    qInfo("%s: warning answered %lld ms after Ctrl+O", qPrintable(QFileInfo(path).fileName()), ms);
    QVERIFY2(ms < hangGuardMs, qPrintable(QString("took %1 ms").arg(ms)));

    // Shows that the open went by way of the prompt, so the document survived even though the user
    // chose to discard it.
    QVERIFY(prompt.shown);
    QCOMPARE(warning.title, QString("Open Image"));
    QVERIFY2(warning.text.contains(QFileInfo(path).fileName()), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    // Compares pointers: the window must still hold the same canvas, not a new one with equal
    // content.
    QCOMPARE(window->canvas(), canvas);
    COMPARE_IMAGES(canvas->image(), before);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(window->isWindowModified(), modified);
    QCOMPARE(window->fileName(), basePath);
    QVERIFY(canvas->isChanged());
}

// Supplies main(). The moc output included after it holds the class's meta-object, through which
// Qt Test finds the private slots.
QTEST_MAIN(TestCorpus)
#include "tst_imageio_corpus.moc"
