/*
 * Tests a command-line program from the outside: pictures are put in a temporary folder, the
 * program is started there, and its exit status, messages and written files are compared with
 * results worked out here. Each start goes through run(), which blocks until the program has
 * ended, so output files can be read as soon as it returns. The expected pixels come from
 * complemented() and QPainter rather than from the filter code, and read() brings written files
 * into one pixel format for the comparison. The exit status is checked first, because the texts
 * and files mean little after a failed start.
 */
#include "filter.h"
#include "filterregistry.h"
#include "filtertestutil.h"
#include "loadopenraster.h"
#include "saveopenraster.h"
#include "testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace filtertest;

// The batch command line, run as a program from a terminal without a window
// system: no display and no toolkit platform in its environment.
class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so files left by one row
    // are never seen by the next.
    void init();
    void listsEveryFilter();
    void severalFilesInOrder();
    void convertsWithoutFilters();
    void exitStatus_data();
    void exitStatus();
    void refusesToReplaceAnInput();
    void everyWrittenFormat_data();
    void everyWrittenFormat();
    void layersAreFlattened();

private:
    struct Outcome
    {
        // Stays -1 unless the program ended by itself, so it cannot be mistaken for one of the
        // statuses 0, 1 and 2 that the tests expect.
        int status = -1;
        QString output;
        QString errors;
    };
    // Runs the program with `arguments` in the test's folder.
    Outcome run(const QStringList& arguments);
    // The test process does not change its own working directory, so files it touches itself need
    // this full path; arguments to the program can be bare names, since run() starts it inside the
    // folder.
    QString path(const QString& name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
};

void TestBatch::init()
{
    // Assigning the new folder destroys the previous one, and QTemporaryDir deletes its contents
    // with it.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

TestBatch::Outcome TestBatch::run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit these from the session running the tests, and a dependence
    // on a window system could go unnoticed.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    // Home and configuration point into the temporary folder, so settings of the account running
    // the tests neither influence the result nor get changed.
    environment.insert("HOME", folder->path());
    environment.insert("XDG_CONFIG_HOME", path("config"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder->path());
    process.start(PINTAMO_EXECUTABLE, arguments);
    Outcome outcome;
    // The wait fails when the program cannot be started or is still running after 120 seconds; a
    // crash shows in the exit status. In each case the outcome is returned with status -1 and
    // empty texts.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.status = process.exitCode();
    outcome.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

namespace {

QImage read(const QString& path)
{
    // A file that is missing or unreadable gives a null image here, not an error, so callers
    // notice it only through the comparison that follows.
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Each colour byte of an opaque picture complemented, as Morlert does.
QImage complemented(const QImage& opaque)
{
    // The copy shares its pixels with the argument until scanLine() detaches it, so the caller's
    // picture stays as it was. Only opaque input works: in premultiplied pixels 255 minus the byte
    // is the complement just at alpha 255, and qRgb() sets that alpha. For example (10, 200, 255)
    // becomes (245, 55, 0).
    QImage expected = opaque;
    for (int y = 0; y < expected.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(expected.scanLine(y));
        for (int x = 0; x < expected.width(); ++x)
            line[x] = qRgb(255 - qRed(line[x]), 255 - qGreen(line[x]), 255 - qBlue(line[x]));
    }
    return expected;
}

} // namespace

void TestBatch::listsEveryFilter()
{
    const Outcome outcome = run({"--list-filters"});
    QCOMPARE(outcome.status, 0);
    QObject owner;
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        const Filter* filter = entry.create(&owner);
        // The multiline option lets ^ and $ match at each line, so the name must fill a line
        // alone; finding it inside a longer name or an indented parameter line does not count.
        QVERIFY2(outcome.output.contains(QRegularExpression("^" + filter->commandName() + "$",
                                                            QRegularExpression::MultilineOption)),
                 qPrintable(filter->commandName()));
    }
    // A parameter line under its filter: name, kind, range, default.
    QVERIFY2(outcome.output.contains("morlify\n    value  integer 1..100 [25]\n"), qPrintable(outcome.output));
    QVERIFY2(outcome.output.contains("morlelure\n    value  integer -100..100 [50]\n"), qPrintable(outcome.output));
}

// Three files, in parallel, through two filters that undo each other's
// first: Morlert twice gives the picture back, once its complement.
void TestBatch::severalFilesInOrder()
{
    QStringList inputs;
    std::vector<QImage> pictures;
    for (int i = 0; i < 3; ++i) {
        // Widths 40, 41 and 42 and seeds 7, 8 and 9 make the three pictures differ, so a result
        // written under the wrong name is noticed.
        pictures.push_back(noiseImage(40 + i, 30, quint32(7 + i), false));
        inputs << path(QString("in%1.png").arg(i));
        QVERIFY(pictures.back().save(inputs.back()));
    }
    Outcome outcome = run(QStringList {"--apply", "morlert", "--output-dir", "once"} + inputs);
    QCOMPARE(outcome.status, 0);
    for (int i = 0; i < 3; ++i) {
        COMPARE_IMAGES(read(path(QString("once/in%1.png").arg(i))), complemented(pictures[size_t(i)]));
        QVERIFY2(outcome.errors.contains(QString("in%1.png -> ").arg(i)), qPrintable(outcome.errors));
    }
    QVERIFY2(outcome.errors.contains("[3/3]"), qPrintable(outcome.errors));

    outcome = run(QStringList {"--apply", "morlert", "--apply", "morlert", "--output-dir", "twice"} + inputs);
    QCOMPARE(outcome.status, 0);
    for (int i = 0; i < 3; ++i)
        COMPARE_IMAGES(read(path(QString("twice/in%1.png").arg(i))), pictures[size_t(i)]);
}

void TestBatch::convertsWithoutFilters()
{
    const QImage picture = noiseImage(33, 21, 5, true);
    QVERIFY(picture.save(path("in.png")));
    // No --format is given, so the suffix of the output name is all that tells the format.
    const Outcome outcome = run({"--output", "out.tif", "in.png"});
    QCOMPARE(outcome.status, 0);
    COMPARE_IMAGES(read(path("out.tif")), picture);
}

void TestBatch::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written"); // whether good.png's result exists

    QTest::newRow("every file written") << QStringList {"--apply", "morlify:value=40", "good.png"} << 0 << "[1/1]"
                                        << true;
    // The good file stands between two that cannot be read: it must still be written, and the
    // status is 1 rather than the 2 of a refused command line.
    QTest::newRow("unreadable input among good ones")
        << QStringList {"--apply", "morlert", "missing.png", "good.png", "notapicture.png"} << 1
        << "notapicture.png: " << true;
    QTest::newRow("unknown filter") << QStringList {"--apply", "blurr", "good.png"} << 2
                                    << "unknown filter \"blurr\"" << false;
    QTest::newRow("unknown parameter") << QStringList {"--apply", "morlify:strength=3", "good.png"} << 2
                                       << "morlify has no parameter \"strength\"" << false;
    QTest::newRow("value out of range") << QStringList {"--apply", "morlify:value=101", "good.png"} << 2
                                        << "morlify: value takes integer 1..100 [25], not \"101\"" << false;
    QTest::newRow("value not a number") << QStringList {"--apply", "morlelate:size=big", "good.png"} << 2
                                        << "size takes integer 4..100 [16], not \"big\"" << false;
    // The second filter has a parameter name but no value; the valid one before it must not lead
    // to any output.
    QTest::newRow("a bad filter after a good one")
        << QStringList {"--apply", "morlert", "--apply", "morlify:value", "good.png"} << 2
        << "morlify: value takes" << false;
    QTest::newRow("format that cannot be written") << QStringList {"--format", "xyz", "good.png"} << 2
                                                   << "no image format can be written" << false;
}

void TestBatch::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, written);
    // Both files are made for every row, so only the arguments decide the outcome; missing.png is
    // deliberately never created.
    QVERIFY(noiseImage(16, 16, 3, false).save(path("good.png")));
    QFile junk(path("notapicture.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a picture at all") > 0);
    junk.close();
    const Outcome outcome = run(QStringList {"--output-dir", "out"} + arguments);
    QCOMPARE(outcome.status, status);
    QVERIFY2(outcome.errors.contains(message), qPrintable(outcome.errors));
    QCOMPARE(QFileInfo::exists(path("out/good.png")), written);
    // With status 2 the command is turned down as a whole, before even the output folder is made.
    if (status == 2)
        QVERIFY(!QFileInfo::exists(path("out")));
}

void TestBatch::refusesToReplaceAnInput()
{
    const QImage picture = noiseImage(20, 10, 9, false);
    QVERIFY(picture.save(path("in.png")));
    Outcome outcome = run({"--apply", "morlert", "--output", "in.png", "in.png"});
    QCOMPARE(outcome.status, 2);
    QVERIFY2(outcome.errors.contains("would replace an input; give --overwrite"), qPrintable(outcome.errors));
    // The output folder is the input's and the suffix the same.
    outcome = run({"--apply", "morlert", "--output-dir", ".", path("in.png")});
    // Input and output folder are spelled differently here, a full path against ".", so the
    // refusal has to recognise the same file and not just the same text.
    QCOMPARE(outcome.status, 2);
    COMPARE_IMAGES(read(path("in.png")), picture);

    outcome = run({"--apply", "morlert", "--overwrite", "--output", "in.png", "in.png"});
    QCOMPARE(outcome.status, 0);
    COMPARE_IMAGES(read(path("in.png")), complemented(picture));
    // Replacing the input must leave no additional file beside it. The listing covers plain files
    // only, so folders such as a configuration folder do not matter.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList({"in.png"}));
}

void TestBatch::everyWrittenFormat_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("lossless");
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    // Formats the installed image plugins cannot write get no row. The jpg and webp rows are
    // marked as not lossless, so for them just format and size are compared.
    for (const char* suffix : {"png", "bmp", "ppm", "tif", "jpg", "webp"})
        if (writable.contains(suffix))
            QTest::newRow(suffix) << QString(suffix) << (QByteArray(suffix) != "jpg" && QByteArray(suffix) != "webp");
}

// An opaque picture, complemented, into each format the toolkit writes; the
// lossless ones give the pixels back exactly.
void TestBatch::everyWrittenFormat()
{
    QFETCH(QString, suffix);
    QFETCH(bool, lossless);
    const QImage picture = noiseImage(24, 18, 11, false);
    QVERIFY(picture.save(path("in.png")));
    const Outcome outcome = run({"--apply", "morlert", "--format", suffix, "--output-dir", "out", "in.png"});
    QCOMPARE(outcome.status, 0);
    const QString written = path("out/in." + suffix);
    // The reader reports jpeg and tiff for the suffixes jpg and tif; the other suffixes equal
    // their format names.
    QCOMPARE(QImageReader(written).format(), suffix == "jpg" ? QByteArray("jpeg") : (suffix == "tif" ? QByteArray("tiff") : suffix.toLatin1()));
    const QImage result = read(written);
    QCOMPARE(result.size(), picture.size());
    if (lossless)
        COMPARE_IMAGES(result, complemented(picture));
}

// An OpenRaster picture of two layers is read as it shows, the upper one
// over the lower; an OpenRaster output holds the result as one layer.
void TestBatch::layersAreFlattened()
{
    Layer bottom;
    bottom.image = noiseImage(30, 20, 4, false);
    Layer top;
    top.image = noiseImage(30, 20, 5, true);
    QString reason;
    QVERIFY2(save_open_raster({bottom, top}, path("layers.ora"), &reason), qPrintable(reason));
    // Painting detaches this copy, so bottom.image keeps its own pixels. The result stays opaque
    // because the lower layer is, which complemented() relies on further down.
    QImage shown = bottom.image;
    QPainter painter(&shown);
    painter.drawImage(0, 0, top.image);
    painter.end();

    Outcome outcome = run({"--output", "flat.png", "layers.ora"});
    QCOMPARE(outcome.status, 0);
    COMPARE_IMAGES(read(path("flat.png")), shown);

    // Takes the flat.png written by the run above as its input, so the two runs cannot change
    // places.
    outcome = run({"--apply", "morlert", "--output", "again.ora", "flat.png"});
    QCOMPARE(outcome.status, 0);
    QList<Layer> layers;
    QStringList warnings;
    QVERIFY2(load_open_raster(path("again.ora"), &layers, &warnings, &reason), qPrintable(reason));
    QCOMPARE(layers.size(), qsizetype(1));
    COMPARE_IMAGES(layers.first().image, complemented(shown));
}

QTEST_MAIN(TestBatch)

#include "tst_shell_batch.moc"
