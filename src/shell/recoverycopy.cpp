#include "recoverycopy.h"

#include "recoveryrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const QLatin1String recordSuffix(".json");
const QLatin1String lockSuffix(".lock");

} // namespace

QString RecoveryCopy::folderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

QStringList RecoveryCopy::idsIn(const QString& folder)
{
    QStringList ids;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        const QString id = name.section(QLatin1Char('.'), 0, 0);
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

RecoveryCopy::RecoveryCopy(const QString& folder, const QString& id) : folder(folder), copyId(id) {}

RecoveryCopy::~RecoveryCopy() = default;

QString RecoveryCopy::recordPath() const
{
    return filePath(copyId + recordSuffix);
}

QString RecoveryCopy::filePath(const QString& name) const
{
    return folder + QLatin1Char('/') + name;
}

QString RecoveryCopy::pictureName(int generation, const QString& suffix) const
{
    return QStringLiteral("%1.%2.%3").arg(copyId).arg(generation).arg(suffix);
}

bool RecoveryCopy::lock()
{
    if (isLocked())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    auto file = std::make_unique<QLockFile>(filePath(copyId + lockSuffix));
    // Never stale by age: a copy of a living process is kept from others
    // however long it runs; a dead owner's lock is taken over at once.
    file->setStaleLockTime(0);
    if (!file->tryLock(0))
        return false;
    lockFile = std::move(file);
    return true;
}

bool RecoveryCopy::isLocked() const
{
    return lockFile && lockFile->isLocked();
}

bool RecoveryCopy::readRecord(RecoveryRecord* record, QString* reason) const
{
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QCoreApplication::translate("RecoveryCopy", "its record cannot be read (%1)").arg(file.errorString());
        return false;
    }
    // A record is a few hundred bytes; anything much larger is not one.
    return RecoveryRecord::fromJson(file.read(64 * 1024), record, reason);
}

QStringList RecoveryCopy::files() const
{
    QStringList found;
    const QString prefix = copyId + QLatin1Char('.');
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix) && name != copyId + lockSuffix)
            found.append(name);
    return found;
}

void RecoveryCopy::remove()
{
    QFile::remove(recordPath());
    for (const QString& name : files())
        QFile::remove(filePath(name));
    if (lockFile)
        lockFile->unlock();
    lockFile.reset();
}

void RecoveryCopy::removePicturesExcept(const QString& keep)
{
    for (const QString& name : files())
        if (name != keep && name != copyId + recordSuffix)
            QFile::remove(filePath(name));
}
