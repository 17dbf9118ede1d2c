// The clipboard of an X server: read over a connection of the program's own,
// against owners that answer at once, in INCR chunks, half way or never. The
// test runs an X server of its own (Xvfb) and the whole program on it.

#include "canvas.h"
#include "clipboardreader.h"
#include "corpus.h"
#include "mainwindow.h"
#include "selectrect.h"
#include "testutil.h"
#include "windowdriver.h"
#include "x11clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtTest>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks clipboard reading at two levels: X11Clipboard called directly, and MainWindow driven
// through its menu actions. main() starts the X server, publishes it through `server`, points the
// environment at it and then builds QApplication, so a display exists before a test opens a
// connection. In most tests an Owner takes CLIPBOARD on a second connection and serves it from its
// own thread, which lets the test thread block in a read or spin the event loop while requests are
// answered. Owner's constructor settles ownership before it returns, so tests check owns() before
// they read.
extern char** environ;

namespace {

// The program's own limit, so the direct reads and the window tests are measured against the same
// wait.
constexpr int patienceMs = ClipboardReader::answerLimitMs;
// What "returns within the limit" allows on a loaded machine or under the
// sanitizers: a fault waits for ever, or at least for the toolkit's 5 s per
// request, several times over.
constexpr int graceMs = 10000;

// An X server of the test's own on a display it picks itself
// (-displayfd), ending with the last of its clients (-terminate).
class XServer
{
public:
    // A pid of 0 means nothing was started, and kill(0, ...) would signal this program's whole
    // process group. If the server has already ended by itself, it stays a zombie until waitpid,
    // so the pid still names it.
    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Blocks until the server has written its display number to the pipe, or about a minute has
    // passed. On failure `why` is filled and display() stays empty; a server that was spawned but
    // named no display is still ended by the destructor.
    bool start(QString* why)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *why = QStringLiteral("no pipe");
            return false;
        }
        // The read end stays out of the child; the write end has to be inherited, as its number is
        // what -displayfd names.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                              "1024x768x24", "-terminate", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The server's own output would otherwise mix with the test's report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With this copy of the write end open, the pipe would not reach its end when the server
        // dies, and the loop below would run until its time is up instead of stopping at once.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            // After a failed spawn the value of pid is not defined, and the destructor would act
            // on it.
            pid = 0;
            *why = QStringLiteral("Xvfb cannot be started: %1").arg(QString::fromLocal8Bit(strerror(spawned)));
            return false;
        }
        // The display's number and a new line, once it takes clients.
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        // poll wakes at least once a second so that the overall limit is checked even when nothing
        // is written.
        while (!number.endsWith('\n') && waited.elapsed() < 60000) {
            pollfd readable = {fds[0], POLLIN, 0};
            if (poll(&readable, 1, 1000) <= 0)
                continue;
            char c;
            // Zero bytes means the server has closed its end without finishing the line, which the
            // check for the new line then reports.
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.endsWith('\n')) {
            *why = QStringLiteral("Xvfb named no display");
            return false;
        }
        // The server writes the bare number: "7\n" becomes ":7", the form xcb_connect and DISPLAY
        // take.
        name = ":" + number.trimmed();
        return true;
    }

    QByteArray display() const { return name; }

private:
    pid_t pid = 0;
    QByteArray name;
};

// Set in main() before the tests run, and not owned here. Owner and the tests take the display's
// name from it.
XServer* server = nullptr;

// Waits for a round trip to the server. The 0 asks for the atom to be created if it is not known
// yet, so NONE comes back just when the request fails. The reply is malloc'ed by xcb and is the
// caller's to free.
xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Another program holding the clipboard, on a connection and a thread of its
// own. It offers TARGETS and `target`, and hands `bytes` over as
// `behaviour` says; it refuses any other target.
class Owner
{
public:
    enum Behaviour {
        Answers,            // in one property
        AnswersInChunks,    // INCR, `chunkSize` bytes at a time
        AnswersTargetsOnly, // never answers for its data
        StopsHalfWay,       // INCR, then quiet after two chunks
        NeverAnswers,
    };

    // Takes the clipboard over from whoever holds it. The thread is started last, once the window
    // and the atoms are in place, since serve() reads them without a lock. If there is no
    // connection the constructor returns early, with owns() false and no thread. For the INCR
    // behaviours chunkSize must be above zero, as an empty first chunk would end the transfer.
    Owner(Behaviour behaviour, const QString& target, const QByteArray& bytes, int chunkSize = 1 << 18)
        : behaviour(behaviour)
        , bytes(bytes)
        , chunkSize(chunkSize)
    {
        connection = xcb_connect(server->display().constData(), nullptr);
        if (xcb_connection_has_error(connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        // A selection belongs to a window, so one is needed even though it is not mapped or drawn;
        // input only is enough.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard = intern(connection, "CLIPBOARD");
        targets = intern(connection, "TARGETS");
        incr = intern(connection, "INCR");
        targetAtom = intern(connection, target.toLatin1().constData());
        xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
        // Asking back does two things: the reply shows that the server has handled the request
        // before it, and whether that request succeeded. A test can rely on the ownership as soon
        // as the constructor is done.
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
        owning = owner && owner->owner == window;
        std::free(owner);
        thread = std::thread([this]() { serve(); });
    }

    // The thread has to be joined before the connection it uses is closed. Disconnecting destroys
    // the window, and with it the ownership, so the clipboard has no owner afterwards unless
    // another client has taken it.
    ~Owner()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        xcb_disconnect(connection);
    }

    // Whether the server names this one the clipboard's owner.
    bool owns() const { return owning; }
    // The most one request can carry.
    qint64 maxRequestBytes() const { return qint64(xcb_get_maximum_request_length(connection)) * 4; }

private:
    // How far one INCR transfer has come. `sent` is the offset of the next chunk in `bytes`;
    // `chunks` lets StopsHalfWay count to two.
    struct Transfer {
        qsizetype sent = 0;
        int chunks = 0;
    };

    // The thread's loop: handle the events that are waiting, send the answers, then sleep until
    // more arrive.
    void serve()
    {
        while (!stop && !xcb_connection_has_error(connection)) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                // The top bit marks events sent by another client with SendEvent; without masking
                // it, such an event would not match its type.
                const int type = event->response_type & ~0x80;
                if (type == XCB_SELECTION_REQUEST)
                    request(reinterpret_cast<xcb_selection_request_event_t*>(event));
                else if (type == XCB_PROPERTY_NOTIFY)
                    propertyChanged(reinterpret_cast<xcb_property_notify_event_t*>(event));
                std::free(event);
            }
            // xcb buffers requests. Without the flush an answer could sit here while the requestor
            // waits for it.
            xcb_flush(connection);
            pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
            // The 20 ms bound how long the destructor waits for `stop` to be seen.
            poll(&readable, 1, 20);
        }
    }

    // Tells the requestor that its request is dealt with. The property names where the data lies,
    // and XCB_NONE means refused. Selection, target and time are copied from the request so that
    // the requestor can match the answer to it.
    void notify(const xcb_selection_request_event_t* request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t event = {};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request->time;
        event.requestor = request->requestor;
        event.selection = request->selection;
        event.target = request->target;
        event.property = property;
        // With an empty event mask the server delivers the event to the client that created the
        // requestor's window.
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }

    // Data or the INCR mark is written to the property before notify() is called, because the
    // requestor may read the property as soon as it is notified. Behaviours that stay quiet return
    // without notify(), which is different from refusing: the requestor hears nothing.
    void request(const xcb_selection_request_event_t* request)
    {
        if (behaviour == NeverAnswers)
            return;
        const xcb_atom_t property = request->property;
        if (request->target == targets) {
            // Format 32 in xcb means real 32-bit items, so the two atoms can be passed as they
            // are.
            const xcb_atom_t offered[] = {targets, targetAtom};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
            notify(request, property);
            return;
        }
        if (request->target != targetAtom) {
            notify(request, XCB_NONE);
            return;
        }
        switch (behaviour) {
        case Answers:
            // All bytes travel in a single request, so a test using Answers must keep them below
            // maxRequestBytes(); xcb shuts the connection down on a longer one.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, targetAtom, 8,
                                uint32_t(bytes.size()), bytes.constData());
            notify(request, property);
            return;
        case AnswersInChunks:
        case StopsHalfWay: {
            // The requestor's deletes of the property ask for each chunk.
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Selected before the requestor is notified, or its first delete could come too early
            // to be reported here and the transfer would never begin. Event masks are kept per
            // client, so the requestor's own selection on the window is untouched.
            xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
            const uint32_t size = uint32_t(bytes.size());
            // The INCR property holds the total size, not data. Deleting it is the requestor's
            // signal for the first chunk.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1, &size);
            transfers[{request->requestor, property}] = Transfer();
            notify(request, property);
            return;
        }
        case AnswersTargetsOnly:
        case NeverAnswers:
            return;
        }
    }

    // Sends the next chunk when the requestor has deleted the one before. This client's own writes
    // to the property are reported too, as new values, and are skipped by the state check. The
    // delete that follows the empty last chunk finds no entry and is skipped as well.
    void propertyChanged(const xcb_property_notify_event_t* event)
    {
        const auto found = transfers.find({event->window, event->atom});
        if (event->state != XCB_PROPERTY_DELETE || found == transfers.end())
            return;
        Transfer& transfer = found->second;
        // The entry is kept but no longer served, so the requestor is left with an unfinished
        // transfer. The bytes must be longer than two chunks for this to be half way.
        if (behaviour == StopsHalfWay && transfer.chunks == 2)
            return;
        // The last chunk is an empty one.
        const qsizetype length = std::min<qsizetype>(chunkSize, bytes.size() - transfer.sent);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, event->window, event->atom, targetAtom, 8,
                            uint32_t(length), bytes.constData() + transfer.sent);
        transfer.sent += length;
        ++transfer.chunks;
        if (length == 0)
            transfers.erase(found);
    }

    const Behaviour behaviour;
    const QByteArray bytes;
    const int chunkSize;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t targets = 0;
    xcb_atom_t incr = 0;
    xcb_atom_t targetAtom = 0;
    bool owning = false;
    // Keyed by window and property, so that several requests can be in progress side by side. Used
    // by the serving thread alone, hence no lock.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    // Atomic because the destructor sets it on one thread while serve() reads it on another.
    std::atomic<bool> stop = false;
    std::thread thread;
};

// The same seed gives the same bytes on every run, so a failure can be repeated. Noise also makes
// a lost, doubled or swapped chunk show up in a plain comparison.
QByteArray random_bytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Noise, which PNG does not shrink: its file is about as large as its pixels.
QImage noise_picture(const QSize& size, quint32 seed)
{
    // Alpha is random as well. The window tests therefore convert the expected picture to
    // premultiplied form before comparing it with the canvas.
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = random.generate();
    }
    return image;
}

} // namespace

class TestX11Clipboard : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatOwnerGives_data();
    void readsWhatOwnerGives();
    void quietOwnerGivesUpWithinLimit_data();
    void quietOwnerGivesUpWithinLimit();
    void noOwnerAndRefusedTarget();
    void tooMuchIsCutOff_data();
    void tooMuchIsCutOff();

    void pasteFromOtherProgram_data();
    void pasteFromOtherProgram();
    void quietOwnerLeavesWindowResponsive_data();
    void quietOwnerLeavesWindowResponsive();
    void ownCopyPastesBack();
    void newImageOffersClipboardSize_data();
    void newImageOffersClipboardSize();
};

void TestX11Clipboard::readsWhatOwnerGives_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<qsizetype>("size");
    // Has no effect for Answers, whose rows pass 0.
    QTest::addColumn<int>("chunkSize");
    // Over 4 MB: more than one piece of the property is read.
    QTest::newRow("one property") << int(Owner::Answers) << qsizetype(6'000'001) << 0;
    QTest::newRow("one small property") << int(Owner::Answers) << qsizetype(1000) << 0;
    QTest::newRow("chunks, above the request size") << int(Owner::AnswersInChunks) << qsizetype(-1) << (1 << 20);
    // 65,537 does not divide the size: 15 full chunks make 983,055 bytes, a 16th carries the
    // remaining 16,948, and the empty one ends the transfer.
    QTest::newRow("odd chunks") << int(Owner::AnswersInChunks) << qsizetype(1'000'003) << 65'537;
}

void TestX11Clipboard::readsWhatOwnerGives()
{
    QFETCH(int, behaviour);
    QFETCH(qsizetype, size);
    QFETCH(int, chunkSize);
    // -1: three megabytes more than one request can carry.
    const qsizetype requestBytes = Owner(Owner::NeverAnswers, "x", QByteArray()).maxRequestBytes();
    // The temporary owner above was there for its connection's limit and is gone by now: its
    // thread is joined and it no longer holds the clipboard.
    QVERIFY(requestBytes > 0);
    if (size < 0)
        size = requestBytes + 3'000'003;
    const QByteArray bytes = random_bytes(size, quint32(size));
    Owner owner(Owner::Behaviour(behaviour), QStringLiteral("image/png"), bytes, chunkSize);
    QVERIFY(owner.owns());

    // 1 GiB is far above the sizes used here, so the size limit plays no part in this test.
    X11Clipboard clipboard(server->display(), patienceMs, qint64(1) << 30);
    QStringList targets;
    QCOMPARE(clipboard.targets(&targets), X11Clipboard::Status::Read);
    // The list is expected in the order the owner wrote it, TARGETS itself included.
    QCOMPARE(targets, QStringList({"TARGETS", "image/png"}));
    QByteArray read;
    QCOMPARE(clipboard.data(QStringLiteral("image/png"), &read), X11Clipboard::Status::Read);
    QCOMPARE(read.size(), bytes.size());
    QVERIFY(read == bytes);
}

void TestX11Clipboard::quietOwnerGivesUpWithinLimit_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("targetsAnswered");
    QTest::newRow("never answers") << int(Owner::NeverAnswers) << false;
    QTest::newRow("answers its types only") << int(Owner::AnswersTargetsOnly) << true;
    QTest::newRow("stops half way") << int(Owner::StopsHalfWay) << true;
}

void TestX11Clipboard::quietOwnerGivesUpWithinLimit()
{
    QFETCH(int, behaviour);
    QFETCH(bool, targetsAnswered);
    // 1 MiB in chunks of 64 KiB would take 16 chunks; StopsHalfWay goes quiet after 131,072 bytes.
    Owner owner(Owner::Behaviour(behaviour), QStringLiteral("image/png"), random_bytes(1 << 20, 7), 1 << 16);
    QVERIFY(owner.owns());

    X11Clipboard clipboard(server->display(), patienceMs, qint64(1) << 30);
    QStringList targets;
    QElapsedTimer waited;
    waited.start();
    X11Clipboard::Status status = clipboard.targets(&targets);
    if (targetsAnswered) {
        QCOMPARE(status, X11Clipboard::Status::Read);
        QByteArray read;
        // Restarted so that the time measured is that of the unanswered call alone, without the
        // types read before it.
        waited.start();
        status = clipboard.data(QStringLiteral("image/png"), &read);
    }
    const qint64 elapsed = waited.elapsed();
    QCOMPARE(status, X11Clipboard::Status::NoAnswer);
    // Less than the limit would mean that the read gave up on an owner that still had time to
    // answer.
    QVERIFY2(elapsed >= patienceMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < patienceMs + graceMs, qPrintable(QString::number(elapsed)));
}

void TestX11Clipboard::noOwnerAndRefusedTarget()
{
    // One reader is kept while an owner comes and goes, so its connection has to notice each
    // change.
    X11Clipboard clipboard(server->display(), patienceMs, qint64(1) << 30);
    QStringList targets;
    QByteArray read;
    // Counts on nobody holding the clipboard. Tests run in the order they are declared, and
    // ownCopyPastesBack, where the program itself takes the clipboard, comes later.
    QCOMPARE(clipboard.targets(&targets), X11Clipboard::Status::NoOwner);
    {
        Owner owner(Owner::Answers, QStringLiteral("image/png"), random_bytes(100, 1));
        QVERIFY(owner.owns());
        // The owner refuses this target with an answer, which must be told apart from silence and
        // must not spoil the next read.
        QCOMPARE(clipboard.data(QStringLiteral("image/bmp"), &read), X11Clipboard::Status::Refused);
        QCOMPARE(clipboard.data(QStringLiteral("image/png"), &read), X11Clipboard::Status::Read);
        QCOMPARE(read.size(), 100);
    }
    QCOMPARE(clipboard.data(QStringLiteral("image/png"), &read), X11Clipboard::Status::NoOwner);

    X11Clipboard unreachable(":99999", patienceMs, qint64(1) << 30);
    QCOMPARE(unreachable.targets(&targets), X11Clipboard::Status::NoConnection);
}

void TestX11Clipboard::tooMuchIsCutOff_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("one property") << int(Owner::Answers) << qsizetype(2'000'000);
    QTest::newRow("chunks") << int(Owner::AnswersInChunks) << qsizetype(3'000'000);
    // Exactly 1,000,000 bytes: the limit itself is still allowed.
    QTest::newRow("just the limit") << int(Owner::AnswersInChunks) << qsizetype(1'000'000);
}

void TestX11Clipboard::tooMuchIsCutOff()
{
    QFETCH(int, behaviour);
    QFETCH(qsizetype, size);
    constexpr qint64 limit = 1'000'000;
    const QByteArray bytes = random_bytes(size, 3);
    // In the 3,000,000 byte row the INCR property announces a size above the limit, and the 11th
    // chunk of 100,000 would pass it.
    Owner owner(Owner::Behaviour(behaviour), QStringLiteral("image/png"), bytes, 100'000);
    QVERIFY(owner.owns());
    X11Clipboard clipboard(server->display(), patienceMs, limit);
    QByteArray read;
    const X11Clipboard::Status status = clipboard.data(QStringLiteral("image/png"), &read);
    if (size > limit) {
        QCOMPARE(status, X11Clipboard::Status::TooLarge);
    } else {
        QCOMPARE(status, X11Clipboard::Status::Read);
        QVERIFY(read == bytes);
    }
}

void TestX11Clipboard::pasteFromOtherProgram_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QSize>("size");
    QTest::newRow("one property") << int(Owner::Answers) << QSize(64, 48);
    // About 23 MB of PNG, more than one request carries.
    QTest::newRow("chunks") << int(Owner::AnswersInChunks) << QSize(2400, 2400);
}

void TestX11Clipboard::pasteFromOtherProgram()
{
    QFETCH(int, behaviour);
    QFETCH(QSize, size);
    const QImage picture = noise_picture(size, quint32(size.width()));
    const QByteArray png = corpus::encoded(picture, "PNG");
    MainWindow window;
    window.show();
    Owner owner(Owner::Behaviour(behaviour), QStringLiteral("image/png"), png, 1 << 20);
    QVERIFY(owner.owns());
    // Makes sure that the row tests what it is meant to: a picture this owner could not hand over
    // in one property.
    if (behaviour == Owner::AnswersInChunks)
        QVERIFY(png.size() > owner.maxRequestBytes());

    QAction* pasteAsNewImage = windowdriver::menuAction(&window, "Paste as New Image");
    // Runs the event loop until the window has noticed the new owner; until then the action may
    // still be off.
    QTRY_VERIFY_WITH_TIMEOUT(pasteAsNewImage->isEnabled(), patienceMs + graceMs);
    pasteAsNewImage->trigger();
    // The busy pointer lasts as long as the read, so its absence is the sign that the read has
    // ended, with a picture or with a message in the status bar.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 60000);
    QVERIFY2(window.canvas(), qPrintable(window.statusBar()->currentMessage()));
    COMPARE_IMAGES(window.canvas()->document()->image(), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QVERIFY(!QApplication::overrideCursor());
    window.canvas()->setChanged(false);
}

void TestX11Clipboard::quietOwnerLeavesWindowResponsive_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::newRow("answers its types only") << int(Owner::AnswersTargetsOnly);
    QTest::newRow("stops half way") << int(Owner::StopsHalfWay);
    QTest::newRow("never answers") << int(Owner::NeverAnswers);
}

void TestX11Clipboard::quietOwnerLeavesWindowResponsive()
{
    QFETCH(int, behaviour);
    const QString unanswered = QStringLiteral("The clipboard did not answer");
    MainWindow window;
    window.show();
    QAction* pasteAsNewImage = windowdriver::menuAction(&window, "Paste as New Image");
    {
        const QByteArray png = corpus::encoded(noise_picture({300, 300}, 1), "PNG");
        // Noise of 300 x 300 pixels does not shrink much below its 360,000 bytes, so two chunks of
        // 4,096 leave the picture far from complete.
        Owner quiet(Owner::Behaviour(behaviour), QStringLiteral("image/png"), png, 1 << 12);
        QVERIFY(quiet.owns());
        // An owner that keeps even its types to itself leaves Paste on, so
        // that Paste can say why nothing comes.
        QTRY_VERIFY_WITH_TIMEOUT(pasteAsNewImage->isEnabled(), patienceMs + graceMs);
        // An owner that never answers is left out: waiting for its types has already used up the
        // limit by the time the action is on, and Paste then reports at once, as checked after
        // this block.
        if (behaviour != Owner::NeverAnswers) {
            QElapsedTimer waited;
            waited.start();
            // trigger() runs the action's handler before it returns, so the checks right after it
            // see the state before any further event is handled.
            pasteAsNewImage->trigger();
            // Back in the event loop before the answer, the pointer busy.
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Reading the clipboard..."));
            QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), unanswered, patienceMs + graceMs);
            QVERIFY(waited.elapsed() >= patienceMs);
            QVERIFY(!QApplication::overrideCursor());
        }
        // Not asked again: the answer comes at once.
        pasteAsNewImage->trigger();
        // Checked without running the event loop, so a second wait for the same owner would show
        // as a busy pointer.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(window.statusBar()->currentMessage(), unanswered);
        QVERIFY(!window.canvas());
    }
    // A new owner is asked.
    const QImage picture = noise_picture({40, 30}, 2);
    Owner answering(Owner::Answers, QStringLiteral("image/png"), corpus::encoded(picture, "PNG"));
    QVERIFY(answering.owns());
    // The macro evaluates the expression again and again, and so calls the lambda each time. The
    // first tries may come before the window has noticed the new owner, hence the repeated
    // trigger. It is held back while a read is running and once there is a canvas, so that reads
    // do not pile up and the picture is not opened twice.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            if (!window.canvas() && !QApplication::overrideCursor())
                pasteAsNewImage->trigger();
            return window.canvas() != nullptr;
        }(),
        patienceMs + graceMs);
    COMPARE_IMAGES(window.canvas()->document()->image(), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    window.canvas()->setChanged(false);
}

void TestX11Clipboard::ownCopyPastesBack()
{
    MainWindow window;
    window.show();
    QImage picture = noise_picture({50, 40}, 5).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    window.setCanvas(new Canvas(picture));
    // Neither in the corner nor in the middle: centred on 50 x 40, a piece of 20 x 15 would start
    // near (15, 12), so a paste at a default place would not pass for one at the old place.
    select_rect(window.canvas(), QRect(10, 8, 20, 15));
    windowdriver::menuAction(&window, "Copy")->trigger();
    // Confirms that the toolkit holds the clipboard for this program before the paste is judged as
    // one of its own data.
    QVERIFY(QApplication::clipboard()->ownsClipboard());
    windowdriver::menuAction(&window, "Paste")->trigger();
    // From this program's own data, at once, and back where it came from.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window.canvas()->hasFloatingPiece());
    QCOMPARE(window.canvas()->floatingRect(), QRect(10, 8, 20, 15));
    window.canvas()->setChanged(false);
}

void TestX11Clipboard::newImageOffersClipboardSize_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("offered");
    QTest::newRow("answers") << int(Owner::Answers) << true;
    QTest::newRow("answers its types only") << int(Owner::AnswersTargetsOnly) << false;
}

// New Image's dialog opens once the clipboard's picture is read, with its
// size when it came, without when its owner did not answer.
void TestX11Clipboard::newImageOffersClipboardSize()
{
    QFETCH(int, behaviour);
    QFETCH(bool, offered);
    MainWindow window;
    window.show();
    Owner owner(Owner::Behaviour(behaviour), QStringLiteral("image/png"),
                corpus::encoded(noise_picture({37, 23}, 4), "PNG"));
    QVERIFY(owner.owns());
    QAction* newImage = windowdriver::menuAction(&window, "New...");
    // Used as the sign that the window knows of the owner; New is triggered after that, so that
    // there is a clipboard picture to ask for.
    QTRY_VERIFY_WITH_TIMEOUT(windowdriver::menuAction(&window, "Paste as New Image")->isEnabled(),
                             patienceMs + graceMs);
    QStringList buttons;
    bool answered = false;
    QTimer watch;
    // Looks for the dialog every 20 ms, notes the texts of its buttons and closes it. The texts
    // are copied before reject(), as the dialog may not outlive it.
    connect(&watch, &QTimer::timeout, this, [&]() {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            for (const QPushButton* button : modal->findChildren<QPushButton*>())
                buttons << button->text();
            answered = true;
            modal->reject();
        }
    });
    // Started before the trigger, because a modal dialog may run an event loop of its own and keep
    // control until it is closed; the timer still fires inside that loop.
    watch.start(20);
    newImage->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, patienceMs + graceMs);
    // Width and height differ, so swapped numbers would be caught. For the owner that gives its
    // types but no data, the dialog must still open, without this button.
    QCOMPARE(buttons.contains(QStringLiteral("Clipboard size (37 x 23)")), offered);
    QVERIFY(!QApplication::overrideCursor());
}

#if defined(__SANITIZE_ADDRESS__)
// The toolkit's D-Bus connection, which its X11 platform opens, is never
// freed: not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker looks this function up by its C name. The line drops leaks whose call stack
    // passes through that library.
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv)
{
    // Declared outside the block that holds the application, so the server outlives the toolkit's
    // connection to it.
    XServer xserver;
    QString why;
    if (!xserver.start(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    server = &xserver;
    // The whole program on that server, whatever the test run asks for.
    qputenv("DISPLAY", xserver.display());
    // Both variables must be set before QApplication is built, since that is when the platform
    // plugin is chosen and connects.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        // Besides running the event loop, the application's connection keeps the server alive:
        // with -terminate it would end when the last Owner or reader of a test disconnects. The
        // block destroys the application before the server is stopped.
        QApplication app(argc, argv);
        TestX11Clipboard test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_shell_x11clipboard.moc"
