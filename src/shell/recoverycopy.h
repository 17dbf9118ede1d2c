#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;
struct RecoveryRecord;

// The files of one process's recovery copy in the recovery folder: the record
// "<id>.json", the pictures "<id>.<n>.<suffix>" (the record names the one that
// counts), and the lock "<id>.lock", held by the process that writes the copy
// for as long as the record may exist. A lock that can be taken therefore
// means the writer has ended (or never started), whatever its record says.
// An id is "<pid>-<12 hex digits>" (newId()); only files of that scheme, and
// the temporary files their writing leaves, belong to a copy: anything else
// in the folder is left alone.
//
// The folder is the user's alone (0700) and so are the pictures and records
// (0600), whatever the umask: they hold unsaved work.
//
// GUI thread only; the worker that writes a copy is handed plain paths.
class RecoveryCopy
{
public:
    static constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // AppDataLocation/recovery; not created here.
    static QString folderPath();
    // Makes `folder`, when it exists, the user's alone (0700); true when it
    // is so, or does not exist.
    static bool protectFolder(const QString& folder);
    // The ids of the copies that have any file in `folder`.
    static QStringList idsIn(const QString& folder);
    // An id unique to this run of this process, so that a later process given
    // the same process id cannot write over a copy still waiting to be recovered.
    static QString newId();

    RecoveryCopy(const QString& folder, const QString& id);
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    QString id() const { return copyId; }
    QString recordPath() const;
    // A file of this copy in the folder, by its file name.
    QString filePath(const QString& name) const;
    // The file name of picture `generation` in the format `suffix`.
    QString pictureName(int generation, const QString& suffix) const;

    // Takes the lock (creating the folder), or keeps it when held already.
    // False while another living process holds it. A lock file that names no
    // process (empty or garbled, as a power cut leaves a file never synced)
    // and has not been written for a while is stale, and taken over.
    bool lock();
    bool isLocked() const;
    bool readRecord(RecoveryRecord* record, QString* reason) const;
    // Deletes the record, then the pictures and any half-written file, then
    // releases the lock: at no point is a record left naming a missing picture.
    void remove();
    // Deletes the pictures other than `keep`, left when a writer ended
    // between writing a new picture and deleting the one before.
    void removePicturesExcept(const QString& keep);

private:
    QStringList files() const;
    QString lockPath() const;

    QString folder;
    QString copyId;
    std::unique_ptr<QLockFile> lockFile;
};
