#include "imageformats.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Lower-case format names, PNG first, the rest in the toolkit's order.
QStringList png_first(const QList<QByteArray>& formats)
{
    QStringList names;
    for (const QByteArray& format : formats) {
        const QString name = QString::fromLatin1(format).toLower();
        if (!names.contains(name))
            names << name;
    }
    const auto png = std::find(names.begin(), names.end(), QStringLiteral("png"));
    if (png != names.end())
        std::rotate(names.begin(), png, png + 1);
    return names;
}

QString tr_formats(const char* text)
{
    return QCoreApplication::translate("ImageFormats", text);
}

} // namespace

QStringList ImageFormats::openFilters()
{
    QStringList patterns;
    for (const QString& name : png_first(QImageReader::supportedImageFormats()))
        patterns << QStringLiteral("*.") + name;
    return {tr_formats("Images (%1)").arg(patterns.join(QLatin1Char(' '))), tr_formats("All files (*)")};
}

QStringList ImageFormats::saveFilters()
{
    QStringList filters;
    for (const QString& name : png_first(QImageWriter::supportedImageFormats()))
        filters << tr_formats("%1 image (*.%2)").arg(name.toUpper(), name);
    return filters;
}

QString ImageFormats::withFilterSuffix(const QString& path, const QString& filter)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    static const QRegularExpression firstSuffix(QStringLiteral("\\(\\*\\.([^ )]+)"));
    const QRegularExpressionMatch match = firstSuffix.match(filter);
    if (!match.hasMatch())
        return path;
    // "photo." already ends in the dot.
    const QString dot = path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
    return path + dot + match.captured(1);
}
