#include "windowsettings.h"

#include "brushtool.h"
#include "colorpanel.h"
#include "magicwandtool.h"
#include "mainwindow.h"
#include "settings.h"
#include "texttool.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString stateKey = QStringLiteral("window/state");
const QString colorKey = QStringLiteral("drawing/color");
const QString secondColorKey = QStringLiteral("drawing/second");
const QString recentColorsKey = QStringLiteral("drawing/recent");
const QString openFolderKey = QStringLiteral("folders/open");
const QString saveFolderKey = QStringLiteral("folders/save");
const QString brushSizeKey = QStringLiteral("brush/size");
const QString brushOpacityKey = QStringLiteral("brush/opacity");
const QString textFontKey = QStringLiteral("text/font");
const QString textOpacityKey = QStringLiteral("text/opacity");
const QString wandToleranceKey = QStringLiteral("wand/tolerance");

QString quality_key(const QString& format)
{
    return QStringLiteral("quality/") + format.toLower();
}

const int defaultQuality = 90;

// The folder a dialog starts in: the remembered one while it exists, else
// the pictures folder.
QString start_folder(const QString& remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

} // namespace

WindowSettings::WindowSettings(MainWindow* window)
    : window(window)
{
}

void WindowSettings::restore() const
{
    const Settings settings;
    window->restoreGeometry(settings.bytes(geometryKey));
    window->restoreState(settings.bytes(stateKey));
    ColorPanel* colors = window->colorPanel();
    QList<QColor> recent;
    for (const QString& name : settings.strings(recentColorsKey)) {
        const QColor color = QColor::fromString(name);
        if (color.isValid())
            recent << color;
    }
    // The two colours first: each would otherwise push itself into the recent row.
    window->setDrawColor(settings.color(colorKey, window->drawColor()));
    window->setSecondColor(settings.color(secondColorKey, window->secondColor()));
    colors->setRecentColors(recent);
    auto* brush = static_cast<BrushTool*>(window->toolNamed(QStringLiteral("brush")));
    brush->setSize(settings.integer(brushSizeKey, brush->size(), 1, 256));
    brush->setOpacity(settings.integer(brushOpacityKey, brush->opacity(), 0, 100));
    auto* text = static_cast<TextTool*>(window->toolNamed(QStringLiteral("text")));
    text->setFont(settings.font(textFontKey, text->font()));
    text->setOpacity(settings.integer(textOpacityKey, text->opacity(), 0, 100));
    auto* wand = static_cast<MagicWandTool*>(window->toolNamed(QStringLiteral("wand")));
    // From 765 on every pixel is within reach: nothing larger is of use.
    wand->setTolerance(settings.integer(wandToleranceKey, wand->tolerance(), 0, 765));
}

void WindowSettings::store()
{
    Settings settings;
    settings.setBytes(geometryKey, window->saveGeometry());
    settings.setBytes(stateKey, window->saveState());
    settings.setColor(colorKey, window->drawColor());
    settings.setColor(secondColorKey, window->secondColor());
    QStringList recent;
    for (const QColor& color : window->colorPanel()->recentColors())
        recent << color.name(QColor::HexArgb);
    settings.setStrings(recentColorsKey, recent);
    const auto* brush = static_cast<const BrushTool*>(window->toolNamed(QStringLiteral("brush")));
    settings.setInteger(brushSizeKey, brush->size());
    settings.setInteger(brushOpacityKey, brush->opacity());
    const auto* text = static_cast<const TextTool*>(window->toolNamed(QStringLiteral("text")));
    settings.setFont(textFontKey, text->font());
    settings.setInteger(textOpacityKey, text->opacity());
    settings.setInteger(wandToleranceKey,
                        static_cast<const MagicWandTool*>(window->toolNamed(QStringLiteral("wand")))->tolerance());
}

QString WindowSettings::openFolder() const
{
    return start_folder(Settings().string(openFolderKey));
}

QString WindowSettings::saveFolder() const
{
    return start_folder(Settings().string(saveFolderKey));
}

void WindowSettings::setOpenedFile(const QString& path)
{
    Settings().setString(openFolderKey, QFileInfo(path).absolutePath());
}

void WindowSettings::setSavedFile(const QString& path)
{
    Settings().setString(saveFolderKey, QFileInfo(path).absolutePath());
}

int WindowSettings::quality(const QString& format) const
{
    return Settings().integer(quality_key(format), defaultQuality, 0, 100);
}

void WindowSettings::setQuality(const QString& format, int quality)
{
    Settings().setInteger(quality_key(format), quality);
}
