#include "clipboardreader.h"

#include "clipboardimage.h"
#include "loadimage.h"
#include "x11clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMimeData>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// No encoded picture of the largest size the program opens needs more than
// its pixels at 8 bytes each; an owner sending more is cut off there.
constexpr qint64 maxClipboardBytes = maxImagePixels * 8;

struct Offer {
    X11Clipboard::Status status = X11Clipboard::Status::NoConnection;
    bool offersImage = false;
};

struct Answer {
    X11Clipboard::Status status = X11Clipboard::Status::NoConnection;
    QImage image;
    QString reason;
};

// The X server the toolkit's own connection went to.
QByteArray display_name()
{
    return qgetenv("DISPLAY");
}

// On a worker thread.
Offer ask_offer(const QByteArray& display)
{
    X11Clipboard clipboard(display, ClipboardReader::answerLimitMs, maxClipboardBytes);
    QStringList targets;
    Offer offer;
    offer.status = clipboard.targets(&targets);
    offer.offersImage = offer.status == X11Clipboard::Status::Read && ClipboardImage::offersImage(targets);
    return offer;
}

// On a worker thread: the owner's types, then the data of the one to read,
// decoded with the checks of opening a file.
Answer ask_picture(const QByteArray& display)
{
    X11Clipboard clipboard(display, ClipboardReader::answerLimitMs, maxClipboardBytes);
    QStringList targets;
    Answer answer;
    answer.status = clipboard.targets(&targets);
    if (answer.status != X11Clipboard::Status::Read)
        return answer;
    QMimeData data;
    const QString format = ClipboardImage::encodedFormat(targets);
    if (!format.isEmpty()) {
        QByteArray bytes;
        answer.status = clipboard.data(format, &bytes);
        if (answer.status != X11Clipboard::Status::Read)
            return answer;
        data.setData(format, bytes);
    }
    ClipboardImage::read(&data, &answer.image, &answer.reason);
    return answer;
}

QString tr_reader(const char* text)
{
    return QCoreApplication::translate("ClipboardReader", text);
}

QString unanswered_reason()
{
    return tr_reader("The clipboard did not answer");
}

} // namespace

ClipboardReader::ClipboardReader(QObject* parent)
    : QObject(parent)
{
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardReader::clipboardChanged);
    clipboardChanged();
}

ClipboardReader::~ClipboardReader()
{
    // A read still under way is abandoned: its worker ends within the limit.
    if (reading)
        QApplication::restoreOverrideCursor();
}

bool ClipboardReader::isDataAtHand() const
{
    return QGuiApplication::platformName() != QLatin1String("xcb") || QApplication::clipboard()->ownsClipboard();
}

void ClipboardReader::setOffered(bool offers)
{
    if (offers == offered)
        return;
    offered = offers;
    emit offerChanged();
}

void ClipboardReader::setReading(bool on)
{
    if (on == reading)
        return;
    reading = on;
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    emit readingChanged(on);
}

void ClipboardReader::clipboardChanged()
{
    unanswering = false;
    const quint64 change = ++generation;
    if (isDataAtHand()) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        setOffered(data && ClipboardImage::offersImage(data->formats()));
        return;
    }
    auto* watcher = new QFutureWatcher<Offer>(this);
    connect(watcher, &QFutureWatcher<Offer>::finished, this, [this, watcher, change]() {
        watcher->deleteLater();
        if (change != generation)
            return;
        const Offer offer = watcher->result();
        switch (offer.status) {
        case X11Clipboard::Status::NoAnswer:
            unanswering = true;
            setOffered(true);
            return;
        case X11Clipboard::Status::NoConnection: {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            setOffered(data && ClipboardImage::offersImage(data->formats()));
            return;
        }
        default:
            setOffered(offer.offersImage);
        }
    });
    watcher->setFuture(QtConcurrent::run(ask_offer, display_name()));
}

void ClipboardReader::readAtOnce(const Done& done)
{
    QElapsedTimer waited;
    waited.start();
    QImage image;
    QString reason;
    if (ClipboardImage::read(QApplication::clipboard()->mimeData(), &image, &reason)) {
        done(image, QString());
        return;
    }
    // The toolkit's own wait has no limit of ours: an owner that kept us
    // that long and gave nothing counts as not answering all the same.
    if (waited.elapsed() >= answerLimitMs) {
        unanswering = true;
        reason = unanswered_reason();
    }
    done(QImage(), reason);
}

bool ClipboardReader::read(Done done)
{
    if (reading)
        return false;
    if (unanswering) {
        done(QImage(), unanswered_reason());
        return true;
    }
    if (isDataAtHand()) {
        readAtOnce(done);
        return true;
    }
    const quint64 change = generation;
    auto* watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher, change, done]() {
        watcher->deleteLater();
        setReading(false);
        const Answer answer = watcher->result();
        switch (answer.status) {
        case X11Clipboard::Status::Read:
            done(answer.image, answer.reason);
            return;
        case X11Clipboard::Status::NoOwner: {
            QImage none;
            QString reason;
            ClipboardImage::read(nullptr, &none, &reason);
            done(none, reason);
            return;
        }
        case X11Clipboard::Status::Refused:
            done(QImage(), tr("The clipboard's owner did not hand over its image"));
            return;
        case X11Clipboard::Status::TooLarge:
            done(QImage(), tr("The clipboard's data is too large to paste"));
            return;
        case X11Clipboard::Status::NoAnswer:
            // Unless the clipboard changed meanwhile: the new owner is asked.
            unanswering = change == generation;
            done(QImage(), unanswered_reason());
            return;
        case X11Clipboard::Status::NoConnection:
            readAtOnce(done);
            return;
        }
    });
    setReading(true);
    watcher->setFuture(QtConcurrent::run(ask_picture, display_name()));
    return true;
}
