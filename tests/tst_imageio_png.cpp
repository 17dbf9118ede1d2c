/*
 * Saves pictures as PNG through save_image and write_png, then checks the results by separate
 * routes: Qt's reader, libpng, and a walk over the chunks with zlib. The helpers turn an image
 * into file bytes, and bytes back into pixels or a fault text, and the test slots compare the two
 * ends. A helper that fails returns a null image, an empty value or a marker instead of stopping
 * the test, so the slots have to notice that themselves. Other slots cover metadata, thread
 * counts, compression levels, cancelling and a device that refuses writes. The test class has no
 * fields; each slot builds its own pictures, buffers and folders.
 */
#include "filtertestutil.h"
#include "pictures.h"
#include "saveimage.h"
#include "testutil.h"
#include "writepng.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

using filtertest::ThreadCap;

namespace {

QByteArray file_bytes(const QString& path)
{
    // A file that cannot be opened gives a marker no PNG starts with, which tells it apart from an
    // empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file read back by Qt, as the picture's format.
QImage read_by_qt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer is still closed here; QImageReader opens it for reading itself.
    QImageReader reader(&buffer, "png");
    // A limit of 0 lifts Qt's cap on image memory. The setting is static, so it holds for later
    // readers in the process too, and it must come before read().
    QImageReader::setAllocationLimit(0);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What Qt's own PNG writer makes of `image`, read back by Qt: the pixels a
// save gave before this writer.
QImage through_qt_writer(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return read_by_qt(buffer.data());
}

// The file decoded by libpng itself, every chunk's CRC and the stream's
// Adler-32 checked: its colour type and its rows as 8-bit RGBA (opaque
// rows get alpha 255); empty on any error.
struct Decoded
{
    // No PNG colour type is -1, so a failed decode cannot match an expected type.
    int colourType = -1;
    int width = 0;
    int height = 0;
    std::vector<png_byte> rgba;
};

// The read position libpng's callback keeps between calls. It refers to the caller's bytes without
// copying them, so they must outlive it.
struct ByteReader
{
    const QByteArray& bytes;
    qsizetype at = 0;
};

Decoded read_by_libpng(const QByteArray& bytes)
{
    Decoded decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ByteReader reader {bytes};
    std::vector<png_byte> rows;
    // With no error handlers given above, a libpng error ends in a jump back to here. png and info
    // are set before this point and not reassigned later, so both can still be destroyed, and the
    // caller gets an empty result instead of half a picture.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded();
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t length) {
        auto* from = static_cast<ByteReader*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below never reads beyond the bytes.
        if (from->at + qsizetype(length) > from->bytes.size())
            png_error(p, "read past the end");
        std::memcpy(out, from->bytes.constData() + from->at, length);
        from->at += qsizetype(length);
    });
    png_read_info(png, info);
    // The colour type has to be taken before png_read_update_info, which changes the info to
    // describe the converted rows: an RGB file would then be reported as RGBA.
    decoded.colourType = png_get_color_type(png, info);
    decoded.width = int(png_get_image_width(png, info));
    decoded.height = int(png_get_image_height(png, info));
    // Adds an alpha of 255 to RGB rows and leaves RGBA rows as they are, so four bytes per pixel
    // fit both kinds.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    rows.resize(size_t(decoded.width) * size_t(decoded.height) * 4);
    for (int y = 0; y < decoded.height; ++y)
        png_read_row(png, rows.data() + size_t(y) * size_t(decoded.width) * 4, nullptr);
    // Reads on to IEND, so an error after the last row also leads to the error branch.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    decoded.rgba = std::move(rows);
    return decoded;
}

// The file's structure checked by hand: the signature, every chunk's CRC,
// IHDR first and IEND last, and the IDAT chunks joined one zlib stream,
// checksum included, of `expectedBytes` and nothing after it.
QString structure_fault(const QByteArray& bytes, qint64 expectedBytes)
{
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QStringLiteral("no signature");
    QByteArray stream;
    QList<QByteArray> types;
    for (qsizetype at = 8; at < bytes.size();) {
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so even an empty one
        // takes 12. Both size checks come before the reads they protect.
        if (at + 12 > bytes.size())
            return QStringLiteral("a chunk cut short");
        const qsizetype length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (at + 12 + length > bytes.size())
            return QStringLiteral("a chunk cut short");
        // The CRC covers the type and the data but not the length, so those two are cut out
        // together.
        const QByteArray typeAndData = bytes.mid(at + 4, 4 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), uInt(typeAndData.size()))
            != qFromBigEndian<quint32>(bytes.constData() + at + 8 + length))
            return QStringLiteral("bad CRC in ") + QString::fromLatin1(typeAndData.left(4));
        types.append(typeAndData.left(4));
        if (types.last() == "IDAT")
            stream += typeAndData.mid(4);
        at += 12 + length;
    }
    // With nothing after the signature the list is empty: value(0) then gives an empty array, the
    // first test is true, and last() is not called on an empty list.
    if (types.value(0) != "IHDR" || types.last() != "IEND")
        return QStringLiteral("IHDR not first or IEND not last");
    // One byte more than expected, so a stream that is one byte too long still inflates and is
    // reported with its count; a longer one fails with Z_BUF_ERROR.
    std::vector<Bytef> inflated(size_t(expectedBytes) + 1);
    uLongf length = uLongf(inflated.size());
    uLong used = uLong(stream.size());
    const int status = uncompress2(inflated.data(), &length, reinterpret_cast<const Bytef*>(stream.constData()), &used);
    if (status != Z_OK)
        return QStringLiteral("the stream does not inflate: %1").arg(status);
    // uncompress2 sets `used` to the input it consumed, so bytes left over behind the zlib stream
    // show up as a difference from the stream's size.
    if (qint64(length) != expectedBytes || used != uLong(stream.size()))
        return QStringLiteral("%1 bytes inflated from %2 of %3").arg(length).arg(used).arg(stream.size());
    return QString();
}

// `image` un-premultiplied as Qt writes it, as 8-bit RGBA.
std::vector<png_byte> straight_rgba(const QImage& image)
{
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<png_byte> out;
    for (int y = 0; y < straight.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < straight.width(); ++x)
            out.insert(out.end(), {png_byte(qRed(line[x])), png_byte(qGreen(line[x])), png_byte(qBlue(line[x])),
                                   png_byte(qAlpha(line[x]))});
    }
    return out;
}

// Writes to memory and returns the file, or an empty array when write_png reports anything but
// Written. `level` is the compression level itself, not a quality.
QByteArray written(const QImage& image, int level = png_compression_level(-1),
                   const ProgressCallback& progress = ProgressCallback())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (write_png(image, &buffer, level, progress) != PngWrite::Written)
        return QByteArray();
    return buffer.data();
}

// A device that takes `room` bytes, then refuses every write.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room)
        : room(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // A write is taken whole or refused whole, and a refusal leaves the room as it was. With
        // room for 100, a write of 33 leaves 67, and one of 80 then returns -1.
        if (length > room)
            return -1;
        room -= length;
        return length;
    }

private:
    qint64 room;
};

// The pixel sits in the last row, so opacity judged from the earlier rows alone would come out
// wrong. Premultiplied by alpha 77, the colour (200, 100, 50) becomes (60, 30, 15). The image is
// taken by value and detaches on the change, so the caller's picture stays opaque.
QImage with_a_translucent_pixel(QImage image)
{
    image.setPixel(image.width() / 2, image.height() - 1, qPremultiply(qRgba(200, 100, 50, 77)));
    return image;
}

} // namespace

// The PNG writer: opaque pictures as RGB, others as RGBA, in bands on all
// threads joined into one stream, read back as Qt's own writer's files.
class TestPngWriter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slot with the _data suffix first, then calls the slot of the same name once
    // per row.
    void roundTrip_data();
    void roundTrip();
    void sameBytesOnEveryThreadCount();
    void everyLevelReadsBack();
    void metadataAsQtWritesIt();
    void cancelledSaveKeepsTheOldFile();
    void refusedWriteFails_data();
    void refusedWriteFails();
};

void TestPngWriter::roundTrip_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("colourType");
    const QImage photo = pictures::photo(1001, 1203);
    QTest::newRow("opaque photo, several bands, odd width") << photo << PNG_COLOR_TYPE_RGB;
    QTest::newRow("one translucent pixel makes RGBA") << with_a_translucent_pixel(photo) << PNG_COLOR_TYPE_RGB_ALPHA;
    QTest::newRow("translucent noise") << filtertest::noiseImage(613, 1801, 4, true) << PNG_COLOR_TYPE_RGB_ALPHA;
    QTest::newRow("one opaque pixel") << filtertest::filled(1, 1, 0xff102030) << PNG_COLOR_TYPE_RGB;
    QTest::newRow("one translucent pixel") << filtertest::filled(1, 1, 0x40102030) << PNG_COLOR_TYPE_RGB_ALPHA;
    QTest::newRow("all transparent") << filtertest::filled(3, 5, 0) << PNG_COLOR_TYPE_RGB_ALPHA;
    QTest::newRow("16k wide, a band per few rows") << pictures::photo(16384, 40) << PNG_COLOR_TYPE_RGB;
    QTest::newRow("16k wide translucent") << filtertest::noiseImage(16384, 21, 8, true) << PNG_COLOR_TYPE_RGB_ALPHA;
    QTest::newRow("RGB32") << pictures::photo(333, 222).convertToFormat(QImage::Format_RGB32) << PNG_COLOR_TYPE_RGB;
    QTest::newRow("ARGB32 straight")
        << filtertest::noiseImage(211, 97, 5, true).convertToFormat(QImage::Format_ARGB32) << PNG_COLOR_TYPE_RGB_ALPHA;
}

// Read back by Qt, the pixels are those of Qt's own writer; read by
// libpng, the file is of the colour type and holds the straight colours.
void TestPngWriter::roundTrip()
{
    QFETCH(QImage, image);
    QFETCH(int, colourType);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QString reason;
    QVERIFY2(save_image(image, path, &reason), qPrintable(reason));
    const QByteArray bytes = file_bytes(path);

    COMPARE_IMAGES(read_by_qt(bytes), through_qt_writer(image));
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    // Each PNG row has a filter byte before its pixels. The opaque photo of 1001 by 1203 gives
    // 1203 * (1001 * 3 + 1) = 3613812 bytes. The factors are widened first so the product is not
    // computed in int.
    const QString fault = structure_fault(bytes, qint64(image.height()) * (qint64(image.width()) * channels + 1));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const Decoded decoded = read_by_libpng(bytes);
    QCOMPARE(decoded.colourType, colourType);
    QCOMPARE(QSize(decoded.width, decoded.height), image.size());
    QVERIFY(decoded.rgba == straight_rgba(image));
}

void TestPngWriter::sameBytesOnEveryThreadCount()
{
    const QImage image = with_a_translucent_pixel(pictures::photo(1500, 900));
    QByteArray one;
    {
        const ThreadCap cap(1);
        one = written(image);
    }
    // Two failed writes would both be empty and compare equal, so the reference must hold
    // something before the loop.
    QVERIFY(!one.isEmpty());
    for (int threads : {2, 5, 16}) {
        const ThreadCap cap(threads);
        QVERIFY2(written(image) == one, qPrintable(QString::number(threads)));
    }
}

// Stored (level 0) to the smallest (9), the file reads back; the levels
// make files of different sizes, stored the largest.
void TestPngWriter::everyLevelReadsBack()
{
    const QImage image = pictures::photo(700, 1600);
    qsizetype stored = 0;
    // Level 0 has to come first: its size is the measure for the others, each of which must stay
    // below half of it.
    for (int level = 0; level <= 9; ++level) {
        const QByteArray bytes = written(image, level);
        COMPARE_IMAGES(read_by_qt(bytes), image);
        if (level == 0)
            stored = bytes.size();
        else
            QVERIFY2(bytes.size() < stored / 2, qPrintable(QString::number(level)));
    }
    // The picture is opaque, so its pixels take 700 * 1600 * 3 = 3360000 bytes; stored without
    // compression, the filter bytes and chunks come on top.
    QVERIFY(stored > qsizetype(image.width()) * image.height() * 3);
    // Quality and level run in opposite directions: quality 100 means no compression, quality 0
    // the strongest.
    QCOMPARE(png_compression_level(100), 0);
    QCOMPARE(png_compression_level(0), 9);
}

// Resolution, offset, colour space and text of every kind come back as Qt
// reads them from its own writer's file.
void TestPngWriter::metadataAsQtWritesIt()
{
    QImage image = pictures::photo(64, 48);
    // The two resolutions differ, and the offset has a negative part, so swapped axes or a lost
    // sign would show.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(5905);
    image.setOffset(QPoint(-7, 12));
    image.setColorSpace(QColorSpace::SRgb);
    image.setText(QStringLiteral("Title"), QStringLiteral("short"));
    image.setText(QStringLiteral("Comment"), QString(60, QLatin1Char('x')));
    // Latin-1 lacks two of these letters, U+0141 and U+017A, as well as the character repeated
    // below. PNG's plain text chunks hold Latin-1, so both texts need the international kind.
    image.setText(QStringLiteral("Author"), QStringLiteral("Zo\u00eb in \u0141\u00f3d\u017a"));
    image.setText(QStringLiteral("Description"), QString(50, QChar(0x4e2d)));

    QBuffer qtFile;
    qtFile.open(QIODevice::WriteOnly);
    QVERIFY(QImageWriter(&qtFile, "png").write(image));
    const auto read = [](const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        return QImageReader(&buffer, "png").read();
    };
    const QImage expected = read(qtFile.data());
    const QImage actual = read(written(image));
    QVERIFY(!actual.isNull());
    QCOMPARE(actual.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(actual.dotsPerMeterY(), expected.dotsPerMeterY());
    QCOMPARE(actual.offset(), expected.offset());
    QCOMPARE(actual.colorSpace(), expected.colorSpace());
    // Two invalid colour spaces could also compare equal, so the comparison alone would not prove
    // that one was saved.
    QVERIFY(actual.colorSpace().isValid());
    QCOMPARE(actual.textKeys(), expected.textKeys());
    for (const QString& key : expected.textKeys())
        QCOMPARE(actual.text(key), expected.text(key));
    // Checks the reference as well: had Qt's file lost the letters, the comparison above could
    // pass on two damaged texts.
    QCOMPARE(expected.text(QStringLiteral("Author")), image.text(QStringLiteral("Author")));
}

// Refused at the second step, the save returns no reason, and the folder
// holds the old file byte for byte and nothing else.
void TestPngWriter::cancelledSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.png"));
    const QImage old = pictures::photo(40, 30);
    QVERIFY(old.save(path));
    const QByteArray oldBytes = file_bytes(path);
    int steps = 0;
    // Filled beforehand, so the empty reason expected below shows that save_image cleared it.
    QString reason = QStringLiteral("untouched");
    const QImage image = pictures::photo(1200, 2000);
    // The callback agrees at step 1 and refuses at step 2. A count of exactly 2 afterwards shows
    // it was not asked again once it had refused.
    QVERIFY(!save_image(image, path, &reason, -1, {}, [&steps](int) { return ++steps < 2; }));
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QCOMPARE(steps, 2);
    QCOMPARE(file_bytes(path), oldBytes);
    // Hidden files are listed too, so a temporary file left behind under a dot name would be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"old.png"});

    // Not refused, the steps are the rows.
    steps = 0;
    // This callback counts and always agrees, so the count must reach the 2000 rows, and the new
    // picture replaces the old one at the same path.
    QVERIFY2(save_image(image, path, &reason, -1, {}, [&steps](int) { return ++steps > 0; }), qPrintable(reason));
    QCOMPARE(steps, image.height());
    COMPARE_IMAGES(read_by_qt(file_bytes(path)), image);
}

void TestPngWriter::refusedWriteFails_data()
{
    QTest::addColumn<qint64>("room");
    QTest::newRow("nothing") << qint64(0);
    QTest::newRow("the header only") << qint64(100);
    // A negative room is counted back from the file's full size. The closing IEND chunk has no
    // data and takes 12 bytes, so this device has room for what comes before it and refuses the
    // end.
    QTest::newRow("all but the end") << qint64(-12);
}

void TestPngWriter::refusedWriteFails()
{
    QFETCH(qint64, room);
    const QImage image = pictures::photo(900, 1500);
    // The full size comes from a trial write of the same picture at the same level as the write
    // under test, so the two files must be equally long for the cut to fall before IEND.
    if (room < 0)
        room += written(image).size();
    FullDevice device(room);
    QCOMPARE(write_png(image, &device, png_compression_level(-1), ProgressCallback()), PngWrite::DeviceFailed);
}

// The Q_OBJECT class is defined in this source file and not in a header, so moc's output is
// included after it.
QTEST_MAIN(TestPngWriter)
#include "tst_imageio_png.moc"
