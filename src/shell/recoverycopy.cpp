#include "recoverycopy.h"

#include "recoveryrecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QLatin1String recordSuffix(".json");
const QLatin1String lockSuffix(".lock");

constexpr QFileDevice::Permissions folderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A process writes its lock's contents right after creating the file: one
// that still names no process this long after was never finished.
constexpr qint64 unfinishedLockMs = 10 * 1000;

// The files of a copy: its lock, its record and its pictures, the last two
// also as the temporary files that writing them leaves when it is cut off.
const QRegularExpression& copy_file_pattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d+-[0-9a-f]{12})\\.(?:lock|(?:json|\\d+\\.(?:tiff|png|ora))(?:\\.[A-Za-z0-9]{6})?)$"));
    return pattern;
}

QStringList copy_files(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (copy_file_pattern().match(name).hasMatch())
            found.append(name);
    return found;
}

bool names_no_process(QLockFile& file, const QString& path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (file.getLockInfo(&pid, &host, &application))
        return false;
    const QFileInfo info(path);
    return info.exists()
        && qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) > unfinishedLockMs;
}

// `folder` made, its parents as usual and itself the user's alone.
bool make_folder(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        // Made with its permissions, so that it is never open to others;
        // another process may have made it meanwhile.
        if (!QDir().mkpath(QFileInfo(folder).absolutePath())
            || (!QDir().mkdir(folder, folderPermissions) && !QFileInfo(folder).isDir()))
            return false;
    }
    return RecoveryCopy::protectFolder(folder);
}

} // namespace

QString RecoveryCopy::folderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

bool RecoveryCopy::protectFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return true;
    // The ...User flags say what this process may do, not the file's mode.
    const QFileDevice::Permissions mode =
        info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return mode == folderPermissions || QFile::setPermissions(folder, folderPermissions);
}

QStringList RecoveryCopy::idsIn(const QString& folder)
{
    QStringList ids;
    for (const QString& name : copy_files(folder)) {
        const QString id = copy_file_pattern().match(name).captured(1);
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString RecoveryCopy::newId()
{
    return QStringLiteral("%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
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

QString RecoveryCopy::lockPath() const
{
    return filePath(copyId + lockSuffix);
}

bool RecoveryCopy::lock()
{
    if (isLocked())
        return true;
    if (!make_folder(folder))
        return false;
    auto file = std::make_unique<QLockFile>(lockPath());
    // Never stale by age: a copy of a living process is kept from others
    // however long it runs; a dead owner's lock is taken over at once.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        if (file->error() != QLockFile::LockFailedError || !names_no_process(*file, lockPath())
            || !file->removeStaleLockFile() || !file->tryLock(0))
            return false;
    }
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
    for (const QString& name : copy_files(folder))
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
