#pragma once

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
//
// GUI thread only; the worker that writes a copy is handed plain paths.
class RecoveryCopy
{
public:
    // AppDataLocation/recovery; not created here.
    static QString folderPath();
    // The ids of the copies that have any file in `folder`.
    static QStringList idsIn(const QString& folder);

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
    // False while another living process holds it.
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

    QString folder;
    QString copyId;
    std::unique_ptr<QLockFile> lockFile;
};
