#pragma once

// Recovery copies for the tests of autosave and recovery: the folder they
// live in (under the test-mode data folder) and copies left as a process that
// has ended would leave them.

#include "recoverycopy.h"
#include "recoveryrecord.h"
#include "writerecoverycopy.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include "pictures.h"

namespace recoveryfixture {

inline QString folder()
{
    return RecoveryCopy::folderPath();
}

// Empties the recovery folder. Call with test mode on
// (QStandardPaths::setTestModeEnabled), so that it is not the user's.
inline bool clearFolder()
{
    QDir dir(folder());
    return !dir.exists() || dir.removeRecursively();
}

inline QStringList files()
{
    return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

inline QStringList records()
{
    return QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// A photo whose alpha falls from opaque at the left to a tenth at the right,
// so that a copy that drops or rounds the alpha differs.
inline QImage translucentPicture(const QSize& size)
{
    QImage image = pictures::photo(size.width(), size.height());
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 0, size.width(), 0);
    fade.setColorAt(0, QColor(0, 0, 0, 255));
    fade.setColorAt(1, QColor(0, 0, 0, 25));
    painter.fillRect(image.rect(), fade);
    return image;
}

// Leaves the copy `id` (a copy's id: "<pid>-<12 hex digits>") of `picture` (a document at `fileName`, empty for an
// untitled one) with no lock held: what a killed process leaves. Returns the
// picture's path, or an empty string when it could not be written.
inline QString leaveCopy(const QString& id, const QImage& picture, const QString& fileName,
                         const QDateTime& time = QDateTime::currentDateTimeUtc())
{
    if (!QDir().mkpath(folder()))
        return QString();
    const RecoveryCopy copy(folder(), id);
    RecoveryRecord record;
    record.pid = 1;
    record.fileName = fileName;
    record.size = picture.size();
    record.time = time;
    record.version = QStringLiteral("test");
    record.imageName = copy.pictureName(1, QStringLiteral("tiff"));
    const QString picturePath = copy.filePath(record.imageName);
    if (!write_recovery_copy(picture, record.toJson(), picturePath, copy.recordPath(), QString()).isEmpty())
        return QString();
    return picturePath;
}

} // namespace recoveryfixture
