#pragma once

#include "recoverycopy.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

class Document;
class QTimer;

// Keeps a recovery copy of the document while it has unsaved changes: the
// picture (an OpenRaster file of its layers when it has more than one plain
// layer) and a RecoveryRecord, written in the recovery folder by a worker
// thread at most interval() after the first unsaved change and then at most
// every interval() while changes go on. The worker gets the picture as an
// implicitly shared QImage, which costs the GUI thread nothing: the next edit
// takes its undo snapshot by copying anyway, and no copy is started while a
// mouse button is held or a filter's progress dialog is up (a stroke or a
// filter would otherwise detach the shared picture in the middle of its
// work). Other dialogs do not hold copies back, however long they stay up. A
// copy still being written is never started again; one due meanwhile follows it.
//
// The copy goes when the document stops differing from its file (saved, or
// undone to it), when another document replaces it, and when the saver is
// destroyed (a normal quit). Each process writes under an id of its own,
// holding the copy's lock while it exists, so that other instances leave it
// alone. GUI thread only.
class AutoSaver : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalSeconds = 60;
    // The environment variable that sets the interval, in whole seconds.
    static const char intervalVariable[];
    // One line for --help about intervalVariable.
    static QString intervalHelp();
    // The interval in milliseconds: intervalVariable when it holds a whole
    // number of seconds above 0, else (with a warning when it is set) the default.
    static int intervalFromEnvironment();

    explicit AutoSaver(QObject* parent = nullptr);
    // Waits for a copy being written, then removes the copy.
    ~AutoSaver() override;

    // The document to keep a copy of, or null. The previous document's copy
    // is removed: a document is only replaced once its changes were saved or
    // given up. The record names the document's file as it is when a copy
    // is written.
    void setDocument(Document* document);
    // Takes over the copy a document was recovered from (locked by this
    // process): it is removed once the document has a copy of its own, or goes.
    void adopt(std::unique_ptr<RecoveryCopy> copy);

    int interval() const;
    void setInterval(int ms);
    bool isWriting() const;
    // This process's copy; its record exists while a copy is kept.
    const RecoveryCopy& copy() const { return own; }

signals:
    void copyWritten();
    // A copy could not be written; `message` is for the status bar.
    void failed(const QString& message);

private:
    void changedFlagChanged(bool changed);
    void writeIfDue();
    void startWrite();
    void writeFinished();
    void removeCopy();
    void removeAdopted();

    QPointer<Document> document;
    QTimer* timer;
    int intervalMs;
    // One worker, so that a copy never waits behind a filter's work.
    QThreadPool pool;
    QFutureWatcher<QString> watcher;
    RecoveryCopy own;
    std::vector<std::unique_ptr<RecoveryCopy>> adopted;
    // The picture the record names, and the one being written.
    QString pictureName;
    QString writingName;
    int generation = 0;
    // QImage::cacheKey() of the picture last handed to the worker: it changes
    // with every write access to the image, so equal keys mean no change since.
    qint64 writtenKey = 0;
    // From startWrite() until writeFinished() has run. Not the watcher's
    // isRunning(): the task ends before its finished signal is delivered, and
    // a write started in between would replace the watched future and lose
    // that signal, with the finished copy's bookkeeping.
    bool writing = false;
    bool pending = false;
    bool discardWhenDone = false;
};
