#include "windowsettings.h"

#include "brushtool.h"
#include "colorpanel.h"
#include "magicwandtool.h"
#include "mainwindow.h"
#include "settings.h"
#include "texttool.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString stateKey = QStringLiteral("window/state");
const QString colorKey = QStringLiteral("drawing/color");
const QString secondColorKey = QStringLiteral("drawing/second");
const QString recentColorsKey = QStringLiteral("drawing/recent");
const QString lastFolderKey = QStringLiteral("folders/last");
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

// The first of `folders` that exists, else the pictures folder while it
// exists, else the home folder. A dialog given a folder that does not exist
// would show another one (the current directory) or type the missing
// folder's name into its name box.
QString start_folder(const QStringList& folders)
{
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QFileInfo(folder).absoluteFilePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QString folder_of(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// Keeps `window` inside the available area of the screen its centre is on
// (else the primary screen): a remembered geometry from a larger display, or
// a damaged or hostile one, would otherwise make a window whose backing
// store takes gigabytes.
void fit_on_screen(QWidget* window)
{
    const QRect wanted = window->geometry();
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (available.contains(wanted))
        return;
    const QSize size = wanted.size().boundedTo(available.size());
    const QPoint topLeft(qBound(available.left(), wanted.left(), available.right() + 1 - size.width()),
                         qBound(available.top(), wanted.top(), available.bottom() + 1 - size.height()));
    window->setGeometry(QRect(topLeft, size));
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
    fit_on_screen(window);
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

QString WindowSettings::openFolder(const QString& documentPath) const
{
    return start_folder({folder_of(documentPath), Settings().string(lastFolderKey)});
}

QString WindowSettings::saveFolder(const QString& documentPath) const
{
    const Settings settings;
    return start_folder({folder_of(documentPath), settings.string(saveFolderKey), settings.string(lastFolderKey)});
}

void WindowSettings::setOpenedFile(const QString& path)
{
    Settings().setString(lastFolderKey, folder_of(path));
}

void WindowSettings::setSavedFile(const QString& path)
{
    Settings settings;
    settings.setString(saveFolderKey, folder_of(path));
    settings.setString(lastFolderKey, folder_of(path));
}

int WindowSettings::quality(const QString& format) const
{
    return Settings().integer(quality_key(format), defaultQuality, 0, 100);
}

void WindowSettings::setQuality(const QString& format, int quality)
{
    Settings().setInteger(quality_key(format), quality);
}
