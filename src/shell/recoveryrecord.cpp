/*
 * Turns a recovery record into JSON and back. toJson() writes the fields together with a format
 * number; fromJson() fills a local record, checks it as a whole and only then copies it to the
 * caller's. A failed read therefore leaves the caller's record as it was and sets a translated
 * reason instead.
 */
#include "recoveryrecord.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The layout of the record; a reader refuses records of another one.
constexpr int recordFormat = 1;

QString tr_record(const char* text)
{
    return QCoreApplication::translate("RecoveryRecord", text);
}

} // namespace

QByteArray RecoveryRecord::toJson() const
{
    const QJsonObject object {
        {QStringLiteral("format"), recordFormat},
        {QStringLiteral("pid"), pid},
        {QStringLiteral("file"), fileName},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("version"), version},
        {QStringLiteral("image"), imageName},
    };
    return QJsonDocument(object).toJson();
}

bool RecoveryRecord::fromJson(const QByteArray& json, RecoveryRecord* record, QString* reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A failed parse gives a null document, so this one test catches broken JSON as well as a
    // top-level array.
    if (!document.isObject()) {
        *reason = tr_record("its record cannot be read (%1)").arg(error.errorString());
        return false;
    }
    const QJsonObject object = document.object();
    RecoveryRecord read;
    // A missing or mistyped value reads as 0 or an empty string here; nothing is refused until the
    // checks below.
    read.pid = object.value(QStringLiteral("pid")).toInteger();
    read.fileName = object.value(QStringLiteral("file")).toString();
    read.size = QSize(object.value(QStringLiteral("width")).toInt(), object.value(QStringLiteral("height")).toInt());
    read.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    read.version = object.value(QStringLiteral("version")).toString();
    read.imageName = object.value(QStringLiteral("image")).toString();
    // The picture's name must stay inside the recovery folder.
    const bool plainName = !read.imageName.isEmpty() && !read.imageName.contains(QLatin1Char('/'))
        && !read.imageName.contains(QLatin1Char('\\')) && !read.imageName.startsWith(QLatin1Char('.'));
    // A missing format reads as 0 and so differs from recordFormat. The size counts as empty when
    // either side is below 1.
    if (object.value(QStringLiteral("format")).toInt() != recordFormat || read.size.isEmpty()
        || !read.time.isValid() || !plainName) {
        *reason = tr_record("its record is incomplete");
        return false;
    }
    *record = read;
    return true;
}
