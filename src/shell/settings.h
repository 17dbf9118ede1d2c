#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QSettings>
#include <QString>
#include <QStringList>

// The state the program remembers between runs, in the user's settings
// (QSettings under the names set by set_application_identity()).
//
// Every read is checked: a value that is missing, of another type or out of
// range gives the caller's fallback, so a damaged or foreign settings file
// costs at most the values it spoils and is never fatal. Writes go to the
// store at once; the toolkit writes them to disk.
class Settings
{
public:
    Settings();

    int integer(const QString& key, int fallback, int minimum, int maximum) const;
    QColor color(const QString& key, const QColor& fallback) const;
    QFont font(const QString& key, const QFont& fallback) const;
    QString string(const QString& key) const;
    QStringList strings(const QString& key) const;
    QByteArray bytes(const QString& key) const;

    void setInteger(const QString& key, int value);
    void setColor(const QString& key, const QColor& value);
    void setFont(const QString& key, const QFont& value);
    void setString(const QString& key, const QString& value);
    void setStrings(const QString& key, const QStringList& value);
    void setBytes(const QString& key, const QByteArray& value);

private:
    // The value at `key` when it holds the type `type` or a string (the form
    // an INI file gives every value it reads back); null otherwise.
    QVariant stored(const QString& key, QMetaType::Type type) const;

    QSettings store;
};
