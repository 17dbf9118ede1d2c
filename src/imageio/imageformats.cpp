/*
 * Builds file dialog filters from the formats Qt reports, and answers questions about a path from
 * its suffix alone. Format names are lower-cased, and aliases() ties a suffix such as jpg to the
 * format name jpeg. saveFilters builds the strings that saveFilterFor and withFilterSuffix take
 * apart again, so the form "(*.a *.b)" at their end has to stay in step with both. OpenRaster is
 * added by hand beside Qt's formats.
 */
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
    // Moves png to the front and keeps the order of the others: bmp, jpg, png, webp becomes png,
    // bmp, jpg, webp. Without png the list stays as it is.
    const auto png = std::find(names.begin(), names.end(), QStringLiteral("png"));
    if (png != names.end())
        std::rotate(names.begin(), png, png + 1);
    return names;
}

// Formats written under more than one suffix: the format's name and its
// suffixes, the usual one first.
struct Alias
{
    const char* format;
    QStringList suffixes;
};

const QList<Alias>& aliases()
{
    static const QList<Alias> list = {{"jpeg", {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
                                      {"tiff", {QStringLiteral("tif"), QStringLiteral("tiff")}}};
    return list;
}

// The format name a suffix is written as.
QString format_of(const QString& suffix)
{
    // The comparison is case-sensitive, so callers pass lower case. A suffix without an alias,
    // even an empty one, is its own format name.
    for (const Alias& alias : aliases())
        if (alias.suffixes.contains(suffix))
            return QString::fromLatin1(alias.format);
    return suffix;
}

// `suffixes` of one format in the order of its alias entry.
QStringList usual_first(QStringList suffixes)
{
    // Needs a non-empty list, as the first suffix picks the alias. jpeg, jpg comes out as jpg,
    // jpeg, which decides the suffix withFilterSuffix appends.
    for (const Alias& alias : aliases())
        if (alias.suffixes.contains(suffixes.first()))
            std::sort(suffixes.begin(), suffixes.end(), [&alias](const QString& a, const QString& b) {
                return alias.suffixes.indexOf(a) < alias.suffixes.indexOf(b);
            });
    return suffixes;
}

const char* const openRasterSuffix = "ora";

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
    // Second place, after png; the minimum gives index 0 when Qt lists no formats.
    patterns.insert(std::min<qsizetype>(1, patterns.size()), QStringLiteral("*.") + QLatin1String(openRasterSuffix));
    return {tr_formats("Images (%1)").arg(patterns.join(QLatin1Char(' '))), tr_formats("All files (*)")};
}

QStringList ImageFormats::saveFilters()
{
    // Suffixes grouped by the format they write, in the order of first appearance.
    QStringList formats;
    // Runs parallel to `formats`: entry i holds the suffixes of format i.
    QList<QStringList> suffixes;
    for (const QString& name : png_first(QImageWriter::supportedImageFormats())) {
        const qsizetype known = formats.indexOf(format_of(name));
        if (known >= 0) {
            suffixes[known] << name;
        } else {
            formats << format_of(name);
            suffixes << QStringList {name};
        }
    }
    QStringList filters;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        QStringList patterns;
        for (const QString& suffix : usual_first(suffixes.at(i)))
            patterns << QStringLiteral("*.") + suffix;
        filters << tr_formats("%1 image (%2)").arg(formats.at(i).toUpper(), patterns.join(QLatin1Char(' ')));
    }
    filters.insert(std::min<qsizetype>(1, filters.size()),
                   tr_formats("OpenRaster image (*.%1)").arg(QLatin1String(openRasterSuffix)));
    return filters;
}

QString ImageFormats::saveFilterFor(const QString& path)
{
    const QStringList filters = saveFilters();
    const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        // From "JPEG image (*.jpg *.jpeg)" this takes the two patterns between the brackets,
        // without the closing one.
        const QStringList patterns = filter.mid(open + 1).chopped(1).split(QLatin1Char(' '));
        if (patterns.contains(pattern))
            return filter;
    }
    // Also the result for a path without a suffix, whose pattern "*." is in no filter.
    return filters.value(0);
}

bool ImageFormats::canSave(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return isOpenRaster(path) || (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix));
}

QString ImageFormats::qualityFormat(const QString& path)
{
    // Through format_of, jpg and jpeg both give JPEG. Formats other than JPEG and WebP, and a
    // missing suffix, give an empty string.
    const QString format = format_of(QFileInfo(path).suffix().toLower());
    if (format == QLatin1String("jpeg"))
        return QStringLiteral("JPEG");
    if (format == QLatin1String("webp"))
        return QStringLiteral("WebP");
    return QString();
}

bool ImageFormats::keepsTransparency(const QString& path)
{
    // Holds format names, so jpg is looked up as jpeg. A suffix not listed, or none, counts as
    // keeping transparency.
    static const QStringList opaque = {QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("dib"),
                                       QStringLiteral("pbm"),  QStringLiteral("pgm"), QStringLiteral("ppm"),
                                       QStringLiteral("pnm"),  QStringLiteral("wbmp"), QStringLiteral("xbm")};
    return !opaque.contains(format_of(QFileInfo(path).suffix().toLower()));
}

bool ImageFormats::isOpenRaster(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String(openRasterSuffix), Qt::CaseInsensitive) == 0;
}

QString ImageFormats::withFilterSuffix(const QString& path, const QString& filter)
{
    // A suffix already there wins over the filter: "photo.png" stays so under a JPEG filter.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    // Captures the suffix of the first pattern: "photo" with "JPEG image (*.jpg *.jpeg)" becomes
    // "photo.jpg". "All files (*)" does not match and leaves the path alone.
    static const QRegularExpression firstSuffix(QStringLiteral("\\(\\*\\.([^ )]+)"));
    const QRegularExpressionMatch match = firstSuffix.match(filter);
    if (!match.hasMatch())
        return path;
    // "photo." already ends in the dot.
    const QString dot = path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
    return path + dot + match.captured(1);
}
