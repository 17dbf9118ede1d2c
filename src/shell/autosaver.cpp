#include "autosaver.h"

#include "document.h"
#include "recoveryrecord.h"
#include "writerecoverycopy.h"

#include <QApplication>
#include <QDateTime>
#include <QImageWriter>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent>

namespace {

// How soon a copy put off by an edit under way is tried again.
constexpr int postponeMs = 1000;

// Uncompressed TIFF stores the premultiplied pixels as they are and writes a
// 48 MP picture about ten times faster than PNG at its fastest; PNG, which
// the toolkit always has, serves when the TIFF plug-in is missing.
QString picture_suffix()
{
    static const QString suffix = QImageWriter::supportedImageFormats().contains("tiff")
        ? QStringLiteral("tiff")
        : QStringLiteral("png");
    return suffix;
}

// An edit may be under way: a stroke while a button is held, a filter while
// its progress dialog is up. A copy taken then would share the picture with
// the worker just before the edit writes to it, and that write would copy
// the whole picture on the GUI thread. Other dialogs (the Save dialog, the
// question before quitting) change nothing and may stay up for any time:
// copies go on under them, from the timer their event loops run.
bool edit_under_way()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton
        || qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
}

} // namespace

const char AutoSaver::intervalVariable[] = "PINTAMO_AUTOSAVE_SECONDS";

QString AutoSaver::intervalHelp()
{
    return tr("seconds between autosaves of unsaved work (default %1)").arg(defaultIntervalSeconds);
}

int AutoSaver::intervalFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(intervalVariable))
        return defaultIntervalSeconds * 1000;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(intervalVariable, &ok);
    // At most a day, so that the milliseconds fit in an int.
    if (ok && seconds > 0 && seconds <= 24 * 60 * 60)
        return seconds * 1000;
    qWarning("%s must be a whole number of seconds from 1 to 86400; autosaving every %d seconds",
             intervalVariable, defaultIntervalSeconds);
    return defaultIntervalSeconds * 1000;
}

AutoSaver::AutoSaver(QObject* parent)
    : QObject(parent)
    , timer(new QTimer(this))
    , intervalMs(intervalFromEnvironment())
    , own(RecoveryCopy::folderPath(), RecoveryCopy::newId())
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &AutoSaver::writeIfDue);
    pool.setMaxThreadCount(1);
    connect(&watcher, &QFutureWatcher<QString>::finished, this, &AutoSaver::writeFinished);
}

AutoSaver::~AutoSaver()
{
    watcher.waitForFinished();
    own.remove();
    removeAdopted();
}

void AutoSaver::setDocument(Document* newDocument)
{
    if (document)
        disconnect(document, nullptr, this, nullptr);
    removeCopy();
    document = newDocument;
    if (!document)
        return;
    connect(document, &Document::changedFlagChanged, this, &AutoSaver::changedFlagChanged);
    changedFlagChanged(document->isChanged());
}

void AutoSaver::adopt(std::unique_ptr<RecoveryCopy> copy)
{
    adopted.push_back(std::move(copy));
}

int AutoSaver::interval() const
{
    return intervalMs;
}

void AutoSaver::setInterval(int ms)
{
    intervalMs = ms;
    if (timer->isActive())
        timer->start(intervalMs);
}

bool AutoSaver::isWriting() const
{
    return writing;
}

void AutoSaver::changedFlagChanged(bool changed)
{
    if (!changed)
        removeCopy();
    else if (!timer->isActive())
        timer->start(intervalMs);
}

void AutoSaver::writeIfDue()
{
    if (!document || !document->isChanged())
        return;
    if (isWriting()) {
        pending = true;
        return;
    }
    if (edit_under_way()) {
        timer->start(postponeMs);
        return;
    }
    timer->start(intervalMs);
    if (document->image().cacheKey() != writtenKey)
        startWrite();
}

void AutoSaver::startWrite()
{
    if (!own.lock()) {
        emit failed(tr("Autosave failed: the folder \"%1\" cannot be written.")
                        .arg(QDir::toNativeSeparators(RecoveryCopy::folderPath())));
        return;
    }
    const QImage& picture = document->image();
    RecoveryRecord record;
    record.pid = QCoreApplication::applicationPid();
    record.fileName = document->fileName();
    record.size = picture.size();
    record.time = QDateTime::currentDateTimeUtc();
    record.version = QCoreApplication::applicationVersion();
    // A picture of layers is kept as an OpenRaster file, with all of them.
    const bool layered = document->isComposed();
    record.imageName = own.pictureName(++generation, layered ? QStringLiteral("ora") : picture_suffix());
    writingName = record.imageName;
    writtenKey = picture.cacheKey();
    writing = true;
    const QString previous = pictureName.isEmpty() ? QString() : own.filePath(pictureName);
    // The layers are copied into the task as shared QImages: no pixels move.
    watcher.setFuture(QtConcurrent::run(
        &pool,
        [layers = document->layers(), json = record.toJson(), path = own.filePath(writingName),
         recordPath = own.recordPath(), previous]() {
            return write_recovery_copy(layers, json, path, recordPath, previous);
        }));
}

void AutoSaver::writeFinished()
{
    writing = false;
    const QString reason = watcher.result();
    if (discardWhenDone) {
        discardWhenDone = false;
        own.remove();
        pictureName.clear();
    } else if (reason.isEmpty()) {
        pictureName = writingName;
        removeAdopted();
        emit copyWritten();
    } else {
        writtenKey = 0;
        emit failed(tr("Autosave failed: %1.").arg(reason));
    }
    if (pending) {
        pending = false;
        writeIfDue();
    }
}

void AutoSaver::removeCopy()
{
    timer->stop();
    pending = false;
    writtenKey = 0;
    removeAdopted();
    if (isWriting()) {
        discardWhenDone = true;
        return;
    }
    own.remove();
    pictureName.clear();
}

void AutoSaver::removeAdopted()
{
    for (const std::unique_ptr<RecoveryCopy>& copy : adopted)
        copy->remove();
    adopted.clear();
}
