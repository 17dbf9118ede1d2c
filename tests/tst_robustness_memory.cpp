#include "canvas.h"
#include "canvasfixture.h"
#include "corpus.h"
#include "loadimage.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "windowdriver.h"
#include "windowfixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
#define PINTAMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PINTAMO_ADDRESS_SANITIZER 1
#endif
#endif

// The undo history's byte budget, and edits refused when their memory cannot
// be had. The refusals run in a child process of this binary (argument
// --limited-edit NAME) whose address space is limited just above what it uses.
class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void budgetKeepsNewestSnapshots_data();
    void budgetKeepsNewestSnapshots();
    void shrunkenBudgetTrimsAtNextSnapshot();
    void snapshotLeavesCanvasImageUnshared();
    void refusedEditUnderMemoryLimit_data();
    void refusedEditUnderMemoryLimit();
    void openUnderMemoryLimitKeepsPicture();
    void hugeFileRefusedUnderMemoryLimit();
    void hugeFileReadOnlyWhereItsStructureIs_data();
    void hugeFileReadOnlyWhereItsStructureIs();
};

namespace {

const QSize smallImage(64, 48);
const qint64 smallImageBytes = qint64(smallImage.width()) * smallImage.height() * 4;

// Opaque and different for every edit number.
quint32 edit_colour(int edit)
{
    return 0xff000000u | quint32(edit * 9 + 1) << 8 | quint32(255 - edit);
}

quint32 top_left(const Canvas* canvas)
{
    return canvas->image().pixel(0, 0);
}

} // namespace

void TestMemory::cleanup()
{
    Canvas::setHistoryBudget(-1);
}

void TestMemory::budgetKeepsNewestSnapshots_data()
{
    // Budget in snapshots of the image; negative: the default budget.
    QTest::addColumn<double>("budget");
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("kept");
    QTest::newRow("no budget at all: the newest snapshot stays") << 0.0 << 5 << 1;
    QTest::newRow("half a snapshot: the newest stays") << 0.5 << 5 << 1;
    QTest::newRow("exactly one snapshot") << 1.0 << 5 << 1;
    QTest::newRow("three and a half snapshots") << 3.5 << 8 << 3;
    QTest::newRow("room for all: the initial snapshot too") << 40.0 << 6 << 7;
    QTest::newRow("large budget: 20 entries after 25 edits") << 1000.0 << 25 << 20;
    QTest::newRow("default budget: 20 entries after 25 edits") << -1.0 << 25 << 20;
}

// Edit i paints edit_colour(i) over the image of edit_colour(i - 1); the
// history then holds the images from before the last `kept` edits, counting
// the initial snapshot as the image before edit 0.
void TestMemory::budgetKeepsNewestSnapshots()
{
    QFETCH(double, budget);
    QFETCH(int, edits);
    QFETCH(int, kept);
    const qint64 bytes = budget < 0 ? -1 : qint64(budget * smallImageBytes);
    Canvas::setHistoryBudget(bytes);
    CanvasFixture f(QSize(80, 60), filled_image(smallImage, edit_colour(0)));
    Canvas* canvas = f.canvas;

    for (int i = 1; i <= edits; ++i) {
        QVERIFY(canvas->undoSnapshot());
        canvas->image().fill(edit_colour(i));
        QCOMPARE(canvas->redoCount(), 0);
        if (bytes >= 0)
            QVERIFY2(canvas->historyBytes() <= std::max(bytes, smallImageBytes),
                     qPrintable(QString("%1 bytes in %2 steps after edit %3")
                                    .arg(canvas->historyBytes()).arg(canvas->undoCount()).arg(i)));
    }
    QCOMPARE(canvas->undoCount(), kept);

    for (int j = 1; j <= kept; ++j) {
        canvas->undo();
        QCOMPARE(top_left(canvas), edit_colour(std::max(edits - j, 0)));
    }
    QCOMPARE(canvas->undoCount(), 0);
    const quint32 oldest = top_left(canvas);
    canvas->undo();
    QCOMPARE(top_left(canvas), oldest);
    QCOMPARE(canvas->redoCount(), kept);

    for (int j = kept - 1; j >= 0; --j) {
        canvas->redo();
        QCOMPARE(top_left(canvas), edit_colour(edits - j));
    }
    QCOMPARE(canvas->redoCount(), 0);
    QCOMPARE(canvas->undoCount(), kept);
    QVERIFY(!canvas->image().isNull());
}

// A budget lowered while a long history exists takes effect at the next
// snapshot, which drops as many of the oldest as it must in one go.
void TestMemory::shrunkenBudgetTrimsAtNextSnapshot()
{
    CanvasFixture f(QSize(80, 60), filled_image(smallImage, edit_colour(0)));
    Canvas* canvas = f.canvas;
    for (int i = 1; i <= 10; ++i) {
        QVERIFY(canvas->undoSnapshot());
        canvas->image().fill(edit_colour(i));
    }
    QCOMPARE(canvas->undoCount(), 11);
    canvas->undo();
    canvas->undo();
    QCOMPARE(canvas->redoCount(), 2);

    Canvas::setHistoryBudget(2 * smallImageBytes);
    QVERIFY(canvas->undoSnapshot());
    canvas->image().fill(edit_colour(11));
    QCOMPARE(canvas->undoCount(), 2);
    QCOMPARE(canvas->redoCount(), 0);
    canvas->undo();
    QCOMPARE(top_left(canvas), edit_colour(8));
    canvas->undo();
    QCOMPARE(top_left(canvas), edit_colour(7));
}

// A canvas made from an image the caller still holds (as the main window
// opens a file) shares its pixels until init(), whose first step saves
// nothing; after it the canvas image has its own, so painting needs no
// allocation that could fail.
void TestMemory::snapshotLeavesCanvasImageUnshared()
{
    const QImage held = filled_image(smallImage, edit_colour(1));
    CanvasFixture f(QSize(80, 60), held);
    Canvas* canvas = f.canvas;
    QVERIFY(canvas->image().isDetached());
    QCOMPARE(canvas->undoCount(), 1);

    QVERIFY(canvas->undoSnapshot(QRect(0, 0, 1, 1)));
    canvas->image().setPixel(0, 0, edit_colour(2));
    QCOMPARE(held.pixel(0, 0), edit_colour(1));
    canvas->undo();
    COMPARE_IMAGES(canvas->image(), held);
}

namespace {

constexpr int exitSkipped = 77;
const QSize largeImage(6000, 4000);

// A field of the file /proc/self/<file> ("field: value [unit]" lines) in
// bytes, its value counted in `unit` bytes; -1 if absent.
qint64 process_field_bytes(const QString& file, const QByteArray& field, qint64 unit)
{
    QFile status(QStringLiteral("/proc/self/") + file);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * unit;
    return -1;
}

// A field of /proc/self/status in bytes (its values are in kB), -1 if absent.
qint64 process_status_bytes(const QByteArray& field)
{
    return process_field_bytes(QStringLiteral("status"), field, 1024);
}

size_t image_digest(const QImage& image)
{
    return image.isNull() ? 0 : qHashBits(image.constBits(), size_t(image.sizeInBytes()));
}

// Rows of varied grey, so that every edit changes some pixel.
QImage large_picture()
{
    QImage picture(largeImage, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        const quint32 grey = quint32(64 + y % 128);
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        std::fill_n(row, picture.width(), 0xff000000u | grey << 16 | grey << 8 | grey);
    }
    return picture;
}

// Limits the address space to what is in use plus `headroom` bytes; false
// when the limit cannot be set. `previous` receives the limit to restore.
bool limit_address_space(qint64 headroom, rlimit* previous)
{
    const qint64 inUse = process_status_bytes("VmSize");
    if (inUse <= 0 || getrlimit(RLIMIT_AS, previous) != 0)
        return false;
    rlimit limited = *previous;
    limited.rlim_cur = rlim_t(inUse + headroom);
    return limited.rlim_cur <= previous->rlim_max && setrlimit(RLIMIT_AS, &limited) == 0;
}

// Half the large picture: too little for a copy of it, plenty for the rest.
const qint64 headroom = qint64(largeImage.width()) * largeImage.height() * 2;
// Less than the smallest memory an undo step takes (one 2 MB pool mapping of
// tiles) and than the working image of a filter; enough for the rest of an edit.
const qint64 editHeadroom = qint64(1) << 20;

// What a refused edit must leave as it was.
struct DocumentState
{
    explicit DocumentState(const Canvas* canvas)
        : digest(image_digest(canvas->image()))
        , size(canvas->image().size())
        , undoCount(canvas->undoCount())
        , redoCount(canvas->redoCount())
        , selected(count_set(canvas->mask()))
    {
    }

    QStringList differences(const DocumentState& after) const
    {
        QStringList found;
        if (after.size != size)
            found << QString("image size %1 x %2").arg(after.size.width()).arg(after.size.height());
        if (after.digest != digest)
            found << "image pixels changed";
        if (after.undoCount != undoCount || after.redoCount != redoCount)
            found << QString("history %1 undo / %2 redo, was %3 / %4")
                         .arg(after.undoCount).arg(after.redoCount).arg(undoCount).arg(redoCount);
        if (after.selected != selected)
            found << QString("%1 selected pixels, was %2").arg(after.selected).arg(selected);
        return found;
    }

    size_t digest;
    QSize size;
    int undoCount;
    int redoCount;
    int selected;
};

// Starts every thread of the global pool, for band work under the limit to
// find them running, as a session that has worked a while does: a thread the
// pool fails to start under the limit is never counted done, and the
// application's end would wait for it for ever.
void start_pool_threads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = pool->maxThreadCount();
    // Shared with the tasks, which may still be leaving them after this returns.
    const auto started = std::make_shared<QSemaphore>();
    const auto released = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool->start([started, released]() {
            started->release();
            released->acquire();
        });
    started->acquire(count);
    released->release(count);
}

// The child's side: opens the large picture in a main window, makes a
// selection, readies the edit's tool or working image, limits the address
// space to what is in use plus editHeadroom, tries the edit, lifts the limit
// and checks that nothing changed and the status bar says why; then checks
// that the same edit without the limit does change the image. Returns 0 when
// all held, exitSkipped when the limit cannot be set.
int run_limited_edit(const QString& edit)
{
    WindowFixture fixture(WindowFixture::Empty, QSize(800, 600));
    MainWindow* window = fixture.window();
    if (!fixture.isReady()) {
        fprintf(stderr, "the main window or its folder could not be had\n");
        return 1;
    }
    window->setCanvas(new Canvas(large_picture()));
    Canvas* canvas = window->canvas();
    QTest::qWait(50); // the view reset that follows a new canvas
    // A fill of the whole picture takes another way than one inside a selection.
    if (edit != "fill whole")
        select_rect(canvas, QRect(QPoint(1000, 500), largeImage / 2));

    const QPoint centre = canvas->rect().center();
    const auto drag = [canvas, centre]() {
        send_mouse(canvas, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseMove, centre + QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
        send_mouse(canvas, QEvent::MouseButtonRelease, centre + QPoint(40, 10), Qt::LeftButton, Qt::NoButton);
    };
    // The drawing tools' keys; each is tried with a drag (a click, for those
    // that act on a click).
    const QHash<QString, QKeyCombination> toolKeys = {
        {"brush", Qt::Key_B},
        {"text", Qt::Key_T},
        {"pencil", Qt::Key_P},
        {"eraser", Qt::Key_E},
        {"fill", Qt::SHIFT | Qt::Key_B},
        {"fill whole", Qt::SHIFT | Qt::Key_B},
        {"line", Qt::Key_U},
        {"ellipse", Qt::Key_O},
        {"gradient", Qt::Key_G},
    };
    std::function<void()> perform;
    if (toolKeys.contains(edit)) {
        const QKeyCombination key = toolKeys.value(edit);
        windowdriver::press(window, key.key(), key.keyboardModifiers());
        perform = drag;
    } else if (edit.startsWith("invert")) {
        perform = [window]() { windowdriver::press(window, Qt::Key_I, Qt::ControlModifier); };
    } else if (edit == "cut") {
        perform = [window]() { windowdriver::press(window, Qt::Key_X, Qt::ControlModifier); };
    } else if (edit == "crop") {
        perform = [window]() { windowdriver::press(window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier); };
    } else if (edit == "rotate" || edit == "flip") {
        QAction* action = windowdriver::menuAction(window, edit == "rotate" ? "Rotate 90\u00b0 Clockwise" : "Flip Vertical");
        if (!action) {
            fprintf(stderr, "no %s entry\n", qPrintable(edit));
            return 1;
        }
        perform = [action]() { action->trigger(); };
    } else if (edit.startsWith("morlonimate")) {
        QAction* action = windowdriver::menuAction(window, "Morlonimate");
        if (!action) {
            fprintf(stderr, "no Morlonimate entry\n");
            return 1;
        }
        perform = [action]() { action->trigger(); };
    } else {
        fprintf(stderr, "unknown edit %s\n", qPrintable(edit));
        return 1;
    }
    // "again": the filter has run once, so its working image waits in the
    // memory pool and only the undo step's tiles are missing.
    if (edit.endsWith(" again"))
        perform();

    // A budget the memory at hand does not cover: the step needs fresh memory.
    Canvas::setHistoryBudget(std::numeric_limits<qint64>::max());
    window->setStatus(QString());
    const DocumentState before(canvas);

    start_pool_threads();
    rlimit unlimited;
    if (!limit_address_space(editHeadroom, &unlimited)) {
        fprintf(stderr, "the address-space limit cannot be set\n");
        return exitSkipped;
    }
    perform();
    const bool imageKept = !canvas->image().isNull();
    setrlimit(RLIMIT_AS, &unlimited);

    QStringList failures;
    if (!imageKept)
        failures << "the image became null";
    failures << before.differences(DocumentState(canvas));
    const QString status = window->statusBar()->currentMessage();
    if (status != "Not enough memory for this edit")
        failures << QString("status \"%1\"").arg(status);

    perform();
    const DocumentState after(canvas);
    if (after.digest == before.digest || after.undoCount != before.undoCount + 1)
        failures << "without the limit the edit changes nothing";

    for (const QString& failure : failures)
        fprintf(stderr, "%s: %s\n", qPrintable(edit), qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}

// The child's side of opening a picture the caller still holds, with a
// resolution the canvas resets, under the limit: the document must show the
// picture, with or without a first snapshot, and take edits once memory is
// back.
int run_limited_open()
{
    WindowFixture fixture(WindowFixture::Empty, QSize(800, 600));
    MainWindow* window = fixture.window();
    if (!fixture.isReady()) {
        fprintf(stderr, "the main window or its folder could not be had\n");
        return 1;
    }
    QImage picture = large_picture();
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    const size_t digest = image_digest(picture);

    rlimit unlimited;
    if (!limit_address_space(headroom, &unlimited)) {
        fprintf(stderr, "the address-space limit cannot be set\n");
        return exitSkipped;
    }
    window->setCanvas(new Canvas(picture));
    Canvas* canvas = window->canvas();
    const bool imageKept = !canvas->image().isNull();
    setrlimit(RLIMIT_AS, &unlimited);
    picture = QImage();
    QTest::qWait(50);

    QStringList failures;
    if (!imageKept)
        failures << "the image became null";
    else if (canvas->image().size() != largeImage || image_digest(canvas->image()) != digest)
        failures << "the picture changed";
    const int undoCount = canvas->undoCount();
    windowdriver::press(window, Qt::Key_I, Qt::ControlModifier);
    if (canvas->undoCount() != undoCount + 1 || image_digest(canvas->image()) == digest)
        failures << "the document takes no edit once memory is back";
    canvas->undo();
    if (image_digest(canvas->image()) != digest)
        failures << "undo does not bring the picture back";

    for (const QString& failure : failures)
        fprintf(stderr, "open: %s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}

// Runs this binary as a child with `arguments` and checks that it passed;
// `output`, when given, receives what it wrote to standard error.
void run_child(const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY2(child.waitForFinished(120000), "the child process did not finish");
    const QByteArray errors = child.readAllStandardError();
    if (output)
        *output = errors;
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == exitSkipped)
        QSKIP(errors.constData());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, "the child process crashed");
    QVERIFY2(child.exitCode() == 0, errors.constData());
}

} // namespace

void TestMemory::refusedEditUnderMemoryLimit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("brush press and drag") << "brush";
    QTest::newRow("text click") << "text";
    QTest::newRow("pencil press and drag") << "pencil";
    QTest::newRow("eraser press and drag") << "eraser";
    QTest::newRow("fill inside the selection") << "fill";
    QTest::newRow("fill of the whole picture") << "fill whole";
    QTest::newRow("line") << "line";
    QTest::newRow("ellipse") << "ellipse";
    QTest::newRow("gradient") << "gradient";
    QTest::newRow("invert filter, no working image") << "invert";
    QTest::newRow("invert filter, working image ready") << "invert again";
    QTest::newRow("stepped filter, no working image") << "morlonimate";
    QTest::newRow("stepped filter, working image ready") << "morlonimate again";
    QTest::newRow("cut") << "cut";
    QTest::newRow("crop to selection") << "crop";
    QTest::newRow("rotate a quarter, the selection with it") << "rotate";
    QTest::newRow("flip") << "flip";
}

void TestMemory::refusedEditUnderMemoryLimit()
{
#ifdef PINTAMO_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory, so an "
          "address-space limit cannot be set");
#endif
    QFETCH(QString, edit);
    run_child({QStringLiteral("--limited-edit"), edit});
}

namespace {

const qint64 gigabyte = qint64(1) << 30;

// The first 4 KiB of a JPEG whose picture data runs on beyond them: what a
// download preallocated to its full size holds when it stops early.
QByteArray jpeg_head()
{
    return corpus::encoded(corpus::busy_picture(512, 512), "jpeg", 90).left(4096);
}

// Writes `head` to `path` and extends the file to `size` bytes with a hole:
// on disk it takes no more than the head. False (with a warning) when the
// file system here cannot hold it that way.
bool write_sparse_file(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size() || !file.resize(size)) {
        qWarning("cannot write a file of %lld bytes here", size);
        return false;
    }
    file.close();
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || qint64(info.st_blocks) * 512 > gigabyte) {
        qWarning("the file system here does not keep holes in files");
        return false;
    }
    return true;
}


} // namespace

// The child's side of opening a huge JPEG of almost nothing but a hole, with a
// document open and the address space limited to what is in use plus 1 GiB
// (a quarter of the file): the open is refused with the reason, the document
// stays. The time it took goes to standard error.
int run_limited_huge_open(const QString& path)
{
    WindowFixture fixture(WindowFixture::NewDocument, QSize(800, 600));
    MainWindow* window = fixture.window();
    if (!fixture.isReady()) {
        fprintf(stderr, "the main window or its folder could not be had\n");
        return 1;
    }
    Canvas* canvas = window->canvas();
    windowdriver::Seen seen;
    windowdriver::answerMessageBox(QMessageBox::Ok, &seen);

    rlimit unlimited;
    if (!limit_address_space(gigabyte, &unlimited)) {
        fprintf(stderr, "the address-space limit cannot be set\n");
        return exitSkipped;
    }
    QElapsedTimer timer;
    timer.start();
    const bool opened = window->openFile(path);
    const qint64 elapsed = timer.elapsed();
    setrlimit(RLIMIT_AS, &unlimited);

    QStringList failures;
    if (opened)
        failures << "the file was opened";
    if (!seen.text.contains("far larger than its picture"))
        failures << QString("the message was \"%1\"").arg(seen.text);
    if (window->canvas() != canvas)
        failures << "the document was lost";
    for (const QString& failure : failures)
        fprintf(stderr, "huge open: %s\n", qPrintable(failure));
    fprintf(stderr, "huge open: refused in %lld ms\n", elapsed);
    return failures.isEmpty() ? 0 : 1;
}

void TestMemory::hugeFileRefusedUnderMemoryLimit()
{
#ifdef PINTAMO_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory, so an "
          "address-space limit cannot be set");
#endif
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("download.jpg");
    if (!write_sparse_file(path, jpeg_head(), 4 * gigabyte))
        QSKIP("no room for a sparse file of 4 GiB here");
    QByteArray output;
    run_child({QStringLiteral("--limited-huge-open"), path}, &output);
    qInfo("%s", output.trimmed().constData());
}

void TestMemory::hugeFileReadOnlyWhereItsStructureIs_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("reason"); // empty: the picture opens

    const QImage picture = corpus::busy_picture(64, 48);
    QTest::newRow("jpeg, picture data running into the hole")
        << jpeg_head() << QString("far larger than its picture");
    // The hole begins inside a comment, so no marker follows it.
    QImageWriter writer;
    QByteArray commented;
    QBuffer buffer(&commented);
    writer.setDevice(&buffer);
    writer.setFormat("jpeg");
    writer.setText("Comment", QString(8000, 'm'));
    QVERIFY(writer.write(picture));
    QTest::newRow("jpeg, header cut inside a comment")
        << commented.left(4096) << QString("far larger than its picture");
    QTest::newRow("complete jpeg, then the hole")
        << corpus::encoded(picture, "jpeg", 90) << QString();
    QTest::newRow("png header, then the hole")
        << corpus::encoded(picture, "png").left(100) << QString("damaged");
    QTest::newRow("complete bmp, then the hole") << corpus::encoded(picture, "bmp") << QString();
}

// An 8 GiB file that is all hole after its first bytes is opened or refused
// having read (into memory or through a mapping) only a few megabytes of it.
void TestMemory::hugeFileReadOnlyWhereItsStructureIs()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("huge");
    if (!write_sparse_file(path, head, 8 * gigabyte))
        QSKIP("no room for a sparse file of 8 GiB here");
    // Resets the peak of the resident memory to what is resident now.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        QSKIP("the peak of the resident memory cannot be reset here");
    clearRefs.close();
    const qint64 readBefore = process_field_bytes(QStringLiteral("io"), "rchar", 1);
    const qint64 residentBefore = process_status_bytes("VmRSS");

    QElapsedTimer timer;
    timer.start();
    QImage image;
    QString why;
    const bool opened = load_image(path, &image, &why);
    const qint64 elapsed = timer.elapsed();
    const qint64 read = process_field_bytes(QStringLiteral("io"), "rchar", 1) - readBefore;
    const qint64 resident = process_status_bytes("VmHWM") - residentBefore;
    qInfo("%s in %lld ms, %lld bytes read, resident memory up by %lld bytes",
          opened ? "opened" : qPrintable("refused: " + why), elapsed, read, resident);

    if (reason.isEmpty())
        QVERIFY2(opened, qPrintable(why));
    else
        QVERIFY2(!opened && why.contains(reason), qPrintable(why));
    const qint64 allowed = qint64(64) << 20;
    QVERIFY2(read < allowed, qPrintable(QString("%1 bytes read").arg(read)));
    QVERIFY2(resident < allowed, qPrintable(QString("resident memory up by %1 bytes").arg(resident)));
}

void TestMemory::openUnderMemoryLimitKeepsPicture()
{
#ifdef PINTAMO_ADDRESS_SANITIZER
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory, so an "
          "address-space limit cannot be set");
#endif
    run_child({QStringLiteral("--limited-open")});
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--limited-edit"))
        return run_limited_edit(arguments.at(2));
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--limited-open"))
        return run_limited_open();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--limited-huge-open"))
        return run_limited_huge_open(arguments.at(2));
    TestMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_robustness_memory.moc"
