/*
 * Reads and writes typed values in one QSettings store. The readers of single numbers, colours,
 * fonts and strings go through stored(), then convert the result; strings() and bytes() test the
 * stored type themselves. Colours and fonts are written as text, which their readers parse back.
 */
#include "settings.h"

Settings::Settings() = default;

QVariant Settings::stored(const QString& key, QMetaType::Type type) const
{
    const QVariant value = store.value(key);
    const int id = value.metaType().id();
    if (id == type || id == QMetaType::QString)
        return value;
    return QVariant();
}

int Settings::integer(const QString& key, int fallback, int minimum, int maximum) const
{
    bool ok = false;
    const int value = stored(key, QMetaType::Int).toInt(&ok);
    // A value out of range is replaced, not clamped: with a range of 1 to 10, a stored 12 gives
    // the fallback, not 10.
    return ok && value >= minimum && value <= maximum ? value : fallback;
}

QColor Settings::color(const QString& key, const QColor& fallback) const
{
    const QColor value = QColor::fromString(stored(key, QMetaType::QString).toString());
    return value.isValid() ? value : fallback;
}

QFont Settings::font(const QString& key, const QFont& fallback) const
{
    const QString description = stored(key, QMetaType::QString).toString();
    QFont value = fallback;
    // A font sized in pixels has a point size of -1, so it is refused too. The fallback is
    // returned rather than `value`, which fromString() may have changed.
    if (description.isEmpty() || !value.fromString(description) || value.pointSizeF() <= 0)
        return fallback;
    return value;
}

QString Settings::string(const QString& key) const
{
    return stored(key, QMetaType::QString).toString();
}

QStringList Settings::strings(const QString& key) const
{
    // A list of one entry reads back as a plain string.
    const QVariant value = store.value(key);
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    if (value.metaType().id() == QMetaType::QString)
        return {value.toString()};
    return {};
}

QByteArray Settings::bytes(const QString& key) const
{
    const QVariant value = store.value(key);
    // Unlike the other readers, this one does not take a string.
    return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

void Settings::setInteger(const QString& key, int value)
{
    store.setValue(key, value);
}

void Settings::setColor(const QString& key, const QColor& value)
{
    // HexArgb keeps the alpha, which the default form drops: half-transparent red is stored as
    // #80ff0000.
    store.setValue(key, value.name(QColor::HexArgb));
}

void Settings::setFont(const QString& key, const QFont& value)
{
    store.setValue(key, value.toString());
}

void Settings::setString(const QString& key, const QString& value)
{
    store.setValue(key, value);
}

void Settings::setStrings(const QString& key, const QStringList& value)
{
    store.setValue(key, value);
}

void Settings::setBytes(const QString& key, const QByteArray& value)
{
    store.setValue(key, value);
}
