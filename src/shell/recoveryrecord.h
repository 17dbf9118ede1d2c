#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

// What a recovery copy holds besides its picture, kept as a small JSON file
// beside it. The picture is named by `imageName` (a file name in the same
// folder), so a record always names a picture that was completely written.
struct RecoveryRecord
{
    // The process that wrote the copy.
    qint64 pid = 0;
    // The document's file path; empty for a picture that was never saved.
    QString fileName;
    QSize size;
    // When the picture was taken from the document (UTC).
    QDateTime time;
    QString version;
    QString imageName;

    QByteArray toJson() const;
    // The record in `json`; false, and a short reason for the user in
    // `reason`, when it is not a whole record.
    static bool fromJson(const QByteArray& json, RecoveryRecord* record, QString* reason);
};
