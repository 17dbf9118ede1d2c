/*
 * Exercises saving and loading of OpenRaster pictures in both directions. Layers made here are
 * saved and then read back through the loader, or picked apart with a separate zip and XML reader,
 * so an error shared by saver and loader still shows. Archives built by hand cover input the saver
 * would not write: offsets, nested stacks, 16-bit images and damaged or oversized files. Layer
 * lists run from the bottom up while stack.xml runs from the top down, and the index arithmetic in
 * the checks follows from that. The tests share one temporary folder but use file names of their
 * own, so they do not depend on their order.
 */
#include "blendreference.h"
#include "handmadeora.h"
#include "handmadepictures.h"
#include "loadimage.h"
#include "loadopenraster.h"
#include "saveopenraster.h"
#include "smalldisk.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

using handmadeora::Entry;
using handmadeora::layer_element;

namespace {

// Every mode once, names that need escaping or are empty, some layers hidden
// or faded, pixels of every alpha.
QList<Layer> every_property_layers(const QSize& size)
{
    // Five names cycle over the modes, so the empty one comes up at layers 2, 7, 12 and so on. The
    // spaces around the fourth show whether the XML keeps leading and trailing blanks.
    const QStringList names = {QStringLiteral("Background"), QStringLiteral("Ünïcödé & <tags> \"quoted\" 'too'"),
                               QString(), QStringLiteral("  spaced  "), QStringLiteral("日本語")};
    QList<Layer> layers;
    for (int i = 0; i < blendModeCount; ++i) {
        Layer layer;
        layer.image = random_premultiplied(size.width(), size.height(), quint32(i + 1));
        layer.name = names.at(i % names.size());
        layer.visible = i % 3 != 2;
        // Uneven fractions test how precisely the opacity is written as text: layer 1 gets 0.06 +
        // 0.037 = 0.097, layer 2 gets 0.12. Layer 0 stays fully opaque.
        layer.opacity = i == 0 ? 1.0 : i / 15.0 * 0.9 + (i % 2) * 0.037;
        layer.blendMode = BlendMode(i);
        layers << layer;
    }
    return layers;
}

QImage decoded_png(const QByteArray& bytes)
{
    // Bytes that do not decode give a null image, which converts to a null image again, so the
    // caller sees a failed decode as a wrong size or wrong pixels.
    return QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The layer elements of stack.xml, top first, as attribute maps.
QList<QXmlStreamAttributes> layer_elements(const QByteArray& xml, QSize* size)
{
    // The loop also ends at an XML error, returning the layers found up to there, so callers check
    // the count. Nesting is ignored: layers inside inner stacks would be listed in the same flat
    // order. `size` keeps its old value when there is no image element.
    QList<QXmlStreamAttributes> layers;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("image"))
            *size = QSize(reader.attributes().value(QLatin1String("w")).toInt(),
                          reader.attributes().value(QLatin1String("h")).toInt());
        if (reader.name() == QLatin1String("layer"))
            layers << reader.attributes();
    }
    return layers;
}

// A layer the refused files must leave as it is.
Layer sentinel_layer()
{
    // Called again after a refusal to compare with what is left in the list, so it has to yield
    // the same pixels and name on each call.
    Layer layer;
    layer.image = random_premultiplied(5, 4, 99);
    layer.name = QStringLiteral("already open");
    return layer;
}

// The result points into `entries`, so that list must outlive it and stay unchanged. It is null
// when the name is absent; callers verify it before use, as a missing part should fail the test
// and not crash it.
const Entry* find_entry(const QList<Entry>& entries, const QString& name)
{
    for (const Entry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

using FileMaker = std::function<bool(const QString& path)>;

} // namespace

// Lets the function type travel through a QVariant, which the data table of the refused files
// needs for its "make" column. The macro has to stand at global scope, after the alias.
Q_DECLARE_METATYPE(FileMaker)

class TestOpenRaster : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row; a failure here keeps that
    // test body from running.
    void init();

    void roundTripKeepsEveryPropertyAndPixel();
    void savedFileFollowsTheLayout();
    void savingWhereNoFolderIsRefused();
    void fullDiskKeepsTheOldFile();

    void layersWithOffsetsAndOtherSizesArePlaced();
    void nestedStackIsCompositedIntoOneLayer();
    void attributesTakeTheirDefaults();
    void unknownCompositeOpReadsAsNormalWithAWarning();
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row. Renaming one without the other breaks the link.
    void sixteenBitLayersAndOddSizesAreRead_data();
    void sixteenBitLayersAndOddSizesAreRead();

    void hostileFilesAreRefused_data();
    void hostileFilesAreRefused();

private:
    // Only joins the names and creates nothing, so path("missing/picture.ora") can name a file in
    // a folder that does not exist.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Opens `file`; fails the test when it cannot.
    QList<Layer> open(const QString& file, QStringList* warnings = nullptr);

    // Lives as long as the test object, and the folder is removed with its contents when that
    // goes.
    QTemporaryDir dir;
};

void TestOpenRaster::init()
{
    QVERIFY(dir.isValid());
}

// A refusal is logged with its reason and the list comes back as the loader left it. The callers
// compare the number of layers first, before they index into the list.
QList<Layer> TestOpenRaster::open(const QString& file, QStringList* warnings)
{
    QList<Layer> layers;
    QStringList ignored;
    QString reason;
    // Callers that pass no list still hand the loader a valid one; its warnings are then dropped.
    if (!load_open_raster(file, &layers, warnings ? warnings : &ignored, &reason))
        qWarning("not opened: %s", qPrintable(reason));
    return layers;
}

void TestOpenRaster::roundTripKeepsEveryPropertyAndPixel()
{
    // An odd width and height, so that rows and columns mixed up or rounded to a multiple would
    // show.
    const QList<Layer> layers = every_property_layers(QSize(37, 23));
    QString reason;
    QVERIFY2(save_open_raster(layers, path("all.ora"), &reason), qPrintable(reason));
    QStringList warnings;
    const QList<Layer> read = open(path("all.ora"), &warnings);
    QCOMPARE(read.size(), layers.size());
    // An empty list also proves that the loader knows the composite-op written for each blend
    // mode, as an unknown one reads as Normal with a warning.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    for (qsizetype i = 0; i < layers.size(); ++i) {
        QCOMPARE(read.at(i).name, layers.at(i).name);
        QCOMPARE(read.at(i).visible, layers.at(i).visible);
        // QCOMPARE compares doubles with a relative tolerance of about 1e-12, so the text in the
        // file must carry nearly full precision; 0.097 rounded to 0.1 would fail.
        QCOMPARE(read.at(i).opacity, layers.at(i).opacity);
        QCOMPARE(read.at(i).blendMode, layers.at(i).blendMode);
        QCOMPARE(read.at(i).image.format(), QImage::Format_ARGB32_Premultiplied);
        COMPARE_IMAGES(read.at(i).image, layers.at(i).image);
    }
}

void TestOpenRaster::savedFileFollowsTheLayout()
{
    QList<Layer> layers;
    for (int i = 0; i < 3; ++i) {
        Layer layer;
        // 600 x 300 is larger than the thumbnail and twice as wide as high: fitted into 256 x 256
        // it is scaled by 256 / 600 to 256 x 128.
        layer.image = random_premultiplied(600, 300, quint32(10 + i));
        layer.name = QStringLiteral("layer %1").arg(i);
        layer.blendMode = i == 1 ? BlendMode::Multiply : BlendMode::Normal;
        layer.opacity = i == 2 ? 0.5 : 1.0;
        layers << layer;
    }
    // An opaque bottom layer makes the whole composite opaque, so the merged image and the
    // thumbnail are compared without transparent pixels.
    layers[0].image.fill(0xff204080);
    QString reason;
    QVERIFY2(save_open_raster(layers, path("layout.ora"), &reason), qPrintable(reason));

    // Readers that sniff the file find the mimetype at the fixed place.
    QFile file(path("layout.ora"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A zip entry's local header takes 30 bytes, the name "mimetype" 8 and the 16 bytes of content
    // follow: 30 + 8 + 16 = 54. The content starts at 38 only if the entry comes first, is stored
    // uncompressed and has no extra field.
    const QByteArray head = file.read(54);
    QCOMPARE(head.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(head.mid(38), QByteArray("image/openraster"));

    const QList<Entry> entries = handmadeora::read_zip(path("layout.ora"));
    // The least a picture of three layers needs: the mimetype, stack.xml, three layer images, the
    // merged image and the thumbnail.
    QVERIFY(entries.size() >= 7);
    QCOMPARE(entries.first().name, QStringLiteral("mimetype"));
    QVERIFY(!entries.first().deflate);
    QCOMPARE(entries.first().bytes, QByteArray("image/openraster"));

    const Entry* stack = find_entry(entries, QStringLiteral("stack.xml"));
    QVERIFY(stack);
    QSize size;
    const QList<QXmlStreamAttributes> elements = layer_elements(stack->bytes, &size);
    QCOMPARE(size, QSize(600, 300));
    QCOMPARE(elements.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Top first.
        const Layer& layer = layers.at(2 - i);
        const QXmlStreamAttributes& element = elements.at(i);
        QCOMPARE(element.value(QLatin1String("name")).toString(), layer.name);
        QCOMPARE(element.value(QLatin1String("x")).toInt(), 0);
        QCOMPARE(element.value(QLatin1String("y")).toInt(), 0);
        QCOMPARE(element.value(QLatin1String("opacity")).toDouble(), layer.opacity);
        QCOMPARE(element.value(QLatin1String("visibility")).toString(), QStringLiteral("visible"));
        // The Multiply layer is the middle one of three, so index 1 means the same layer in the
        // file's order and in the list's.
        QCOMPARE(element.value(QLatin1String("composite-op")).toString(),
                 i == 1 ? QStringLiteral("svg:multiply") : QStringLiteral("svg:src-over"));
        const QString source = element.value(QLatin1String("src")).toString();
        QVERIFY2(source.startsWith(QLatin1String("data/")) && source.endsWith(QLatin1String(".png")),
                 qPrintable(source));
        // The image is looked up by the path in the element, so the test ties each element to its
        // own pixels without fixing how the files under data/ are named.
        const Entry* png = find_entry(entries, source);
        QVERIFY2(png, qPrintable(source));
        COMPARE_IMAGES(decoded_png(png->bytes), layer.image);
    }

    const Entry* merged = find_entry(entries, QStringLiteral("mergedimage.png"));
    QVERIFY(merged);
    const QImage mergedImage = decoded_png(merged->bytes);
    QCOMPARE(mergedImage.size(), QSize(600, 300));
    // The reference composites the layers by the blend formulas. Two levels of difference are
    // allowed for rounding; a wrong mode, order or opacity on random pixels goes well beyond that.
    QVERIFY(blendreference::largest_difference(mergedImage, blendreference::composite_stack(layers)) <= 2);

    const Entry* thumbnail = find_entry(entries, QStringLiteral("Thumbnails/thumbnail.png"));
    QVERIFY(thumbnail);
    const QImage thumbnailImage = decoded_png(thumbnail->bytes);
    QCOMPARE(thumbnailImage.size(), QSize(256, 128));
    // The composite, scaled: the opaque blue background under the mean of
    // the faded and multiplied random layers stays the thumbnail's colour at
    // large.
    const QImage scaledReference = mergedImage.scaled(256, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scales the merged image from the file, not the reference composite, so only the scaling is
    // judged here and the two tolerances do not add up.
    QVERIFY(blendreference::largest_difference(thumbnailImage, scaledReference) <= 2);
}

void TestOpenRaster::savingWhereNoFolderIsRefused()
{
    QList<Layer> layers {sentinel_layer()};
    QString reason;
    QVERIFY(!save_open_raster(layers, path("missing/picture.ora"), &reason));
    QVERIFY2(reason.contains(QLatin1String("does not exist")), qPrintable(reason));
    // The saver must not create the missing folder on its way to the refusal.
    QVERIFY(!QFileInfo::exists(path("missing")));
}

void TestOpenRaster::fullDiskKeepsTheOldFile()
{
    SmallDisk disk(1024 * 1024);
    // Skipping keeps the run usable without the right to mount; the checks below would say nothing
    // on an ordinary large disk.
    if (!disk.isMounted())
        QSKIP("a small file system cannot be mounted here (that needs root, outside a locked-down container)");
    const QString file = disk.filePath(QStringLiteral("picture.ora"));
    QString reason;
    QVERIFY2(save_open_raster({sentinel_layer()}, file, &reason), qPrintable(reason));
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = old.readAll();
    // The file is opened anew after the failed save. A handle kept open could go on reading the
    // old contents even if the name had come to stand for a new file.
    old.close();
    // Random pixels do not compress: the new file needs about half the disk.
    const QList<Layer> layers = every_property_layers(QSize(100, 80));
    // Saves the same layers to the ordinary temporary folder first, just to learn how large the
    // file gets.
    QVERIFY2(save_open_raster(layers, path("measured.ora"), &reason), qPrintable(reason));
    const qint64 needed = QFileInfo(path("measured.ora")).size();
    // The lower bound keeps the 8 KiB shortfall small beside the file; the upper one shows that
    // the file would fit on the disk before it is filled.
    QVERIFY(needed > 64 * 1024 && needed < disk.bytesFree());
    // Aims at 8 KiB less free space than the file takes: for 300 KiB needed, 292 KiB. The save
    // thus begins with room and runs out near its end, when most of the new file is written.
    QVERIFY(disk.fillUntil(needed - 8 * 1024));

    QVERIFY(!save_open_raster(layers, file, &reason));
    QVERIFY2(reason.contains(QLatin1String("No space left on device")), qPrintable(reason));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), oldBytes);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("filler"), QStringLiteral("picture.ora")}));
}

void TestOpenRaster::layersWithOffsetsAndOtherSizesArePlaced()
{
    const QImage inside = random_premultiplied(8, 6, 1);
    const QImage across = random_premultiplied(10, 10, 2);
    // The layer across the edge is named first and so lies on top. At (-4, 10) its 10 x 10 pixels
    // reach past the left and bottom edges of the 20 x 15 picture, leaving columns 0 to 5 and rows
    // 10 to 14 visible.
    const QString body = layer_element(QStringLiteral("data/across.png"), QStringLiteral("x=\"-4\" y=\"10\""))
        + layer_element(QStringLiteral("data/inside.png"), QStringLiteral("x=\"5\" y=\"3\""));
    QVERIFY(handmadeora::write_ora(path("offsets.ora"), 20, 15, body,
                                   {{QStringLiteral("data/inside.png"), handmadeora::png(inside)},
                                    {QStringLiteral("data/across.png"), handmadeora::png(across)}}));
    const QList<Layer> layers = open(path("offsets.ora"));
    QCOMPARE(layers.size(), 2);
    // Bottom first: the second element of the stack.
    const QList<QPair<QImage, QPoint>> placed = {{inside, QPoint(5, 3)}, {across, QPoint(-4, 10)}};
    for (int i = 0; i < 2; ++i) {
        const QImage& image = layers.at(i).image;
        QCOMPARE(image.size(), QSize(20, 15));
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) {
                // Picture coordinates turned into those of the stored image: for the offset (-4,
                // 10), pixel (0, 10) comes from (4, 0). Where the result falls outside the stored
                // image, the layer must be fully transparent.
                const QPoint at = QPoint(x, y) - placed.at(i).second;
                const QImage& source = placed.at(i).first;
                const quint32 expected = source.rect().contains(at)
                    ? reinterpret_cast<const quint32*>(source.constScanLine(at.y()))[at.x()]
                    : 0;
                QCOMPARE(reinterpret_cast<const quint32*>(image.constScanLine(y))[x], expected);
            }
    }
}

void TestOpenRaster::nestedStackIsCompositedIntoOneLayer()
{
    const QImage background = random_premultiplied(12, 9, 3);
    const QImage lower = random_premultiplied(12, 9, 4);
    const QImage upper = random_premultiplied(6, 4, 5);
    // The group's offset moves its layers: upper lands at (2 + 3, 1 + 2).
    const QString body = QStringLiteral("<stack name=\"Group\" x=\"2\" y=\"1\" opacity=\"0.5\" visibility=\"hidden\" "
                                        "composite-op=\"svg:screen\">\n")
        + layer_element(QStringLiteral("data/upper.png"),
                        QStringLiteral("x=\"3\" y=\"2\" opacity=\"0.6\" composite-op=\"svg:multiply\""))
        + layer_element(QStringLiteral("data/lower.png"), QStringLiteral("x=\"-2\" y=\"-1\""))
        + QStringLiteral("</stack>\n")
        + layer_element(QStringLiteral("data/background.png"), QStringLiteral("name=\"Background\""));
    QVERIFY(handmadeora::write_ora(path("nested.ora"), 12, 9, body,
                                   {{QStringLiteral("data/background.png"), handmadeora::png(background)},
                                    {QStringLiteral("data/lower.png"), handmadeora::png(lower)},
                                    {QStringLiteral("data/upper.png"), handmadeora::png(upper)}}));
    const QList<Layer> layers = open(path("nested.ora"));
    // Two layers from three images: the inner stack counts as one, and its own attributes become
    // that layer's properties.
    QCOMPARE(layers.size(), 2);
    QCOMPARE(layers.at(0).name, QStringLiteral("Background"));
    COMPARE_IMAGES(layers.at(0).image, background);
    const Layer& group = layers.at(1);
    QCOMPARE(group.name, QStringLiteral("Group"));
    QCOMPARE(group.visible, false);
    QCOMPARE(group.opacity, 0.5);
    QCOMPARE(group.blendMode, BlendMode::Screen);

    // The group's layers as the picture places them, composited by the formulas.
    Layer placedUpper;
    placedUpper.image = QImage(12, 9, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and only 6 x 4 of the 12 x 9 are written below.
    placedUpper.image.fill(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            placedUpper.image.setPixel(x + 5, y + 3, reinterpret_cast<const quint32*>(upper.constScanLine(y))[x]);
    placedUpper.opacity = 0.6;
    placedUpper.blendMode = BlendMode::Multiply;
    Layer placedLower;
    placedLower.image = lower.copy(0, 0, 12, 9); // offset (2 - 2, 1 - 1)
    // Bottom first, as in the layer list. The group's own opacity of 0.5, its Screen mode and its
    // hidden state are left out of the expected pixels: they stay properties of the layer, and
    // baking them in would apply them twice.
    const QImage expected = blendreference::composite_stack({placedLower, placedUpper});
    QPoint where;
    const int difference = blendreference::largest_difference(group.image, expected, &where);
    QVERIFY2(difference <= 2, qPrintable(QStringLiteral("%1 levels at %2, %3").arg(difference).arg(where.x()).arg(where.y())));
}

void TestOpenRaster::attributesTakeTheirDefaults()
{
    const QImage image = random_premultiplied(4, 4, 6);
    // The element is given no attributes beyond its source, so the name, visibility, opacity and
    // mode checked below are the loader's defaults.
    QVERIFY(handmadeora::write_ora(path("plain.ora"), 4, 4, layer_element(QStringLiteral("data/a.png")),
                                   {{QStringLiteral("data/a.png"), handmadeora::png(image)}}));
    QStringList warnings;
    const QList<Layer> layers = open(path("plain.ora"), &warnings);
    QCOMPARE(layers.size(), 1);
    QCOMPARE(layers.first().name, QString());
    QCOMPARE(layers.first().visible, true);
    QCOMPARE(layers.first().opacity, 1.0);
    QCOMPARE(layers.first().blendMode, BlendMode::Normal);
    QVERIFY(warnings.isEmpty());
    COMPARE_IMAGES(layers.first().image, image);
}

void TestOpenRaster::unknownCompositeOpReadsAsNormalWithAWarning()
{
    const QImage image = random_premultiplied(4, 4, 7);
    // Three layers share one image. The unknown mode occurs twice and must be reported once; the
    // text element is no layer and gets a warning of its own, which makes two new warnings beside
    // the earlier one.
    const QString body = layer_element(QStringLiteral("data/a.png"), QStringLiteral("composite-op=\"krita:dissolve\""))
        + QStringLiteral("<text x=\"3\">words</text>\n")
        + layer_element(QStringLiteral("data/a.png"), QStringLiteral("composite-op=\"svg:color-burn\""))
        + layer_element(QStringLiteral("data/a.png"), QStringLiteral("composite-op=\"krita:dissolve\""));
    QVERIFY(handmadeora::write_ora(path("unknown.ora"), 4, 4, body,
                                   {{QStringLiteral("data/a.png"), handmadeora::png(image)}}));
    QStringList warnings {QStringLiteral("earlier warning")};
    const QList<Layer> layers = open(path("unknown.ora"), &warnings);
    QCOMPARE(layers.size(), 3);
    QCOMPARE(layers.at(0).blendMode, BlendMode::Normal);
    QCOMPARE(layers.at(1).blendMode, BlendMode::ColorBurn);
    QCOMPARE(layers.at(2).blendMode, BlendMode::Normal);
    // One warning for each kind, after those already there.
    QCOMPARE(warnings.size(), 3);
    QCOMPARE(warnings.at(0), QStringLiteral("earlier warning"));
    QVERIFY2(warnings.at(1).contains(QLatin1String("\"krita:dissolve\"")) && warnings.at(1).contains(QLatin1String("Normal")),
             qPrintable(warnings.at(1)));
    QVERIFY2(warnings.at(2).contains(QLatin1String("left out")), qPrintable(warnings.at(2)));
}

void TestOpenRaster::sixteenBitLayersAndOddSizesAreRead_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sixteenBits");
    QTest::newRow("1 x 1") << QSize(1, 1) << false;
    QTest::newRow("7 x 3, 16-bit") << QSize(7, 3) << true;
    QTest::newRow("1 x 300") << QSize(1, 300) << false;
    QTest::newRow("513 x 2, 16-bit") << QSize(513, 2) << true;
}

void TestOpenRaster::sixteenBitLayersAndOddSizesAreRead()
{
    QFETCH(QSize, size);
    QFETCH(bool, sixteenBits);
    const QImage image = random_premultiplied(size.width(), size.height(), 8);
    // The wider copy is made from the 8-bit pixels, so the same image serves as the expected
    // result for both depths.
    const QImage stored = sixteenBits ? image.convertToFormat(QImage::Format_RGBA64_Premultiplied) : image;
    QVERIFY(handmadeora::write_ora(path("odd.ora"), size.width(), size.height(),
                                   layer_element(QStringLiteral("data/odd.png")),
                                   {{QStringLiteral("data/odd.png"), handmadeora::png(stored)}}));
    // Makes sure that the PNG really holds 16 bits per channel (4 x 16 = 64); otherwise the 16-bit
    // rows would pass while testing 8-bit files.
    if (sixteenBits)
        QCOMPARE(QImage::fromData(handmadeora::png(stored)).depth(), 64);
    const QList<Layer> layers = open(path("odd.ora"));
    QCOMPARE(layers.size(), 1);
    // One level is allowed because PNG stores colours not multiplied by alpha, and converting
    // there and back rounds.
    QVERIFY(blendreference::largest_difference(layers.first().image, image) <= 1);
}

void TestOpenRaster::hostileFilesAreRefused_data()
{
    QTest::addColumn<FileMaker>("make");
    QTest::addColumn<QString>("reason");

    const QByteArray smallPng = handmadeora::png(random_premultiplied(10, 10, 9));
    const QList<Entry> layerImage = {{QStringLiteral("data/a.png"), smallPng}};
    const QString oneLayer = layer_element(QStringLiteral("data/a.png"));
    // Three builders for the rows below: a complete archive around a given layer list, an archive
    // of exactly the given entries, and raw bytes. They capture by copy because the function they
    // return runs in the test, after this function's locals are gone.
    const auto ora = [=](int width, int height, const QString& body, const QList<Entry>& images) {
        return FileMaker([=](const QString& path) { return handmadeora::write_ora(path, width, height, body, images); });
    };
    const auto zip = [](const QList<Entry>& entries) {
        return FileMaker([=](const QString& path) { return handmadeora::write_zip(path, entries); });
    };
    const auto bytes = [](const QByteArray& content) {
        return FileMaker([=](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        });
    };
    const Entry stack = {QStringLiteral("stack.xml"), handmadeora::stack_xml(10, 10, oneLayer)};

    QTest::newRow("not a zip") << bytes(QByteArray(5000, 'x')) << "not an OpenRaster picture, or it is damaged";
    // A zip keeps its directory of entries at the end, so half a file has lost it although the
    // first entries may be whole.
    QTest::newRow("cut-off archive") << FileMaker([=](const QString& path) {
        if (!handmadeora::write_ora(path, 10, 10, oneLayer, layerImage))
            return false;
        QFile file(path);
        return file.resize(file.size() / 2);
    }) << "not an OpenRaster picture, or it is damaged";
    QTest::newRow("other mimetype") << zip({handmadeora::mimetype_entry("application/zip"), stack, layerImage.first()})
                                    << "not an OpenRaster picture";
    QTest::newRow("no mimetype") << zip({stack, layerImage.first()}) << "part \"mimetype\" is missing";
    QTest::newRow("no stack.xml") << zip({handmadeora::mimetype_entry(), layerImage.first()})
                                  << "part \"stack.xml\" is missing";
    QTest::newRow("stack.xml not XML")
        << zip({handmadeora::mimetype_entry(), {QStringLiteral("stack.xml"), "<image w=\"10\" h=\"10\"><stack><layer"}})
        << "list of layers is damaged";
    QTest::newRow("no size") << zip({handmadeora::mimetype_entry(),
                                     {QStringLiteral("stack.xml"), "<image><stack>" + oneLayer.toUtf8() + "</stack></image>"}})
                             << "size in the file is missing or not valid";
    QTest::newRow("negative size") << ora(-10, 10, oneLayer, layerImage) << "size in the file is missing or not valid";
    // The product is 10,000,000,000 pixels, more than a 32-bit integer holds, so this row also
    // guards the size check against a product that wraps round.
    QTest::newRow("huge size") << ora(100000, 100000, oneLayer, layerImage) << "too large: 100000 x 100000 pixels";
    // One pixel above the limit in a single row: the area counts, not only the length of both
    // sides.
    QTest::newRow("too wide") << ora(int(maxImagePixels) + 1, 1, oneLayer, layerImage) << "too large";
    QTest::newRow("no stack") << zip({handmadeora::mimetype_entry(),
                                      {QStringLiteral("stack.xml"), "<image w=\"10\" h=\"10\"/>"}})
                              << "list of layers is empty";
    QTest::newRow("empty stack") << ora(10, 10, QString(), {}) << "list of layers is empty";
    // The archive has no entry of this name, yet the expected reason is the path and not a missing
    // part, so the path has to be judged before the lookup.
    QTest::newRow("path up") << ora(10, 10, layer_element(QStringLiteral("data/../../secret.png")), layerImage)
                             << "outside the file: \"data/../../secret.png\"";
    QTest::newRow("absolute path") << ora(10, 10, layer_element(QStringLiteral("/etc/passwd")), layerImage)
                                   << "outside the file: \"/etc/passwd\"";
    QTest::newRow("drive path") << ora(10, 10, layer_element(QStringLiteral("C:\\data\\a.png")), layerImage)
                                << "outside the file";
    QTest::newRow("missing layer") << ora(10, 10, layer_element(QStringLiteral("data/b.png")), layerImage)
                                   << "part \"data/b.png\" is missing";
    // The signature and header chunk of a PNG take 8 + 25 = 33 bytes, so 60 bytes still tell the
    // image's size but break off before the pixels are complete.
    QTest::newRow("cut-off layer PNG") << ora(10, 10, oneLayer, {{QStringLiteral("data/a.png"), smallPng.left(60)}})
                                       << "layer \"data/a.png\" cannot be read";
    QTest::newRow("layer not an image") << ora(10, 10, oneLayer, {{QStringLiteral("data/a.png"), QByteArray(300, 'z')}})
                                        << "layer \"data/a.png\" cannot be read";
    QTest::newRow("damaged entry") << FileMaker([=](const QString& path) {
        // A stored layer whose bytes no longer match the archive's checksum.
        if (!handmadeora::write_ora(path, 10, 10, oneLayer, {{QStringLiteral("data/a.png"), smallPng, false}}))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray all = file.readAll();
        // The entry is stored without compression, so the PNG's bytes appear in the archive as
        // they are and a run of 16 of them can locate it.
        const qsizetype at = all.indexOf(smallPng.mid(40, 16));
        // XOR with a value other than zero is sure to change the byte. The length stays the same,
        // so the archive's offsets still hold and only the checksum fails.
        all[at + 4] = char(all[at + 4] ^ 0x55);
        return file.seek(0) && file.write(all) == all.size();
    }) << "part \"data/a.png\" cannot be read";
    QTest::newRow("layer larger than the picture")
        << ora(10, 10, oneLayer, {{QStringLiteral("data/a.png"), handmadeora::png(random_premultiplied(11, 10, 1))}})
        << "layer \"data/a.png\" is larger than the picture: 11 x 10 pixels";
    QString thousands;
    // The elements all name the same small image, so the archive itself stays small and only the
    // count of layers can refuse it.
    for (int i = 0; i < 3000; ++i)
        thousands += oneLayer;
    QTest::newRow("thousands of layers") << ora(10, 10, thousands, layerImage) << "more than 1000 layers";
    QTest::newRow("stacks nested deep") << ora(10, 10, QStringLiteral("<stack>").repeated(100) + oneLayer
                                                           + QStringLiteral("</stack>").repeated(100),
                                               layerImage)
                                        << "nested more than 64 deep";
    // At 4 bytes a pixel each layer takes 16384 x 16384 x 4 bytes = 1 GiB, so five take 5 GiB,
    // though the archive holds a single 10 x 10 image.
    QTest::newRow("layers beyond memory") << ora(16384, 16384, oneLayer.repeated(5), layerImage)
                                          << "5 layers of 16384 x 16384 pixels need more memory";
    // 64 MB of zeros deflate to 64 kB; a 10 x 10 layer needs a few bytes.
    QTest::newRow("zip bomb") << ora(10, 10, oneLayer, {{QStringLiteral("data/a.png"), QByteArray(64 << 20, '\0')}})
                              << "part \"data/a.png\" is far larger than the picture can be";
    // Within what a PNG of the picture's size may take, far beyond what the
    // 2 x 2 PNG that starts it can.
    QTest::newRow("zip bomb behind a small PNG")
        << ora(4000, 4000, oneLayer,
               {{QStringLiteral("data/a.png"),
                 handmadeora::png(random_premultiplied(2, 2, 1)) + QByteArray(64 << 20, '\0')}})
        << "part \"data/a.png\" is far larger than the picture can be";
    // The entry still inflates to 64 MiB while its headers claim 100 bytes, so a check of the
    // claimed size alone would let it through; the limit must hold for the bytes that actually
    // come out.
    QTest::newRow("zip bomb that understates its size") << FileMaker([=](const QString& path) {
        if (!handmadeora::write_ora(path, 10, 10, oneLayer, {{QStringLiteral("data/a.png"), QByteArray(64 << 20, '\0')}}))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray all = file.readAll();
        // Both headers of the entry claim 100 bytes.
        const QByteArray claimed("\x64\0\0\0", 4);
        // In a local header the uncompressed size stands at byte 22 and the name at 30.
        // Overwriting four bytes with four keeps the later offsets valid.
        for (qsizetype at = all.indexOf("PK\3\4"); at >= 0; at = all.indexOf("PK\3\4", at + 4))
            if (all.mid(at + 30, 10) == "data/a.png")
                all.replace(at + 22, 4, claimed);
        // The central directory repeats the size at byte 24, with the name at 46. Both copies are
        // changed so that they agree with each other.
        for (qsizetype at = all.indexOf("PK\1\2"); at >= 0; at = all.indexOf("PK\1\2", at + 4))
            if (all.mid(at + 46, 10) == "data/a.png")
                all.replace(at + 24, 4, claimed);
        return file.seek(0) && file.write(all) == all.size();
    }) << "part \"data/a.png\" is far larger than the picture can be";
    // Blanks compress to almost nothing, so the size limit has to cover the layer list as well as
    // the images, before any XML is parsed.
    QTest::newRow("huge stack.xml") << zip({handmadeora::mimetype_entry(),
                                            {QStringLiteral("stack.xml"), QByteArray(64 << 20, ' ')}})
                                    << "part \"stack.xml\" is far larger than the picture can be";
}

void TestOpenRaster::hostileFilesAreRefused()
{
    QFETCH(FileMaker, make);
    QFETCH(QString, reason);
    const QString file = path("hostile.ora");
    // Checks that the file could be built, so that a failure to write it is not taken for a
    // refusal by the loader.
    QVERIFY(make(file));
    QList<Layer> layers {sentinel_layer()};
    // Both output lists start out filled, since an empty one could not show whether a refusal had
    // cleared it or left it alone.
    QStringList warnings {QStringLiteral("kept")};
    QString why;
    QVERIFY(!load_open_raster(file, &layers, &warnings, &why));
    // Looks for the row's text inside the reason, so each file must be refused on its own ground
    // and not by some earlier, unrelated check.
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(!why.endsWith(QLatin1Char('.')));
    QCOMPARE(layers.size(), 1);
    QCOMPARE(layers.first().name, sentinel_layer().name);
    COMPARE_IMAGES(layers.first().image, sentinel_layer().image);
    QCOMPARE(warnings, QStringList {QStringLiteral("kept")});
}

// Starts a core application without a graphical one, so the tests run where there is no display.
// The .moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestOpenRaster)
#include "tst_imageio_openraster.moc"
