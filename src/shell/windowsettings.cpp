/*
 * Carries the window's layout, colours and tool options between the live objects and Settings
 * under fixed keys. restore() and store() mirror each other: both walk tool_registry() and the
 * options of each tool and build the same keys, so a key or value form changed in one must change
 * in the other. The folder methods hand candidates in order of preference to start_folder(), which
 * settles on one that exists. Nothing is cached here: each call makes its own Settings object, and
 * the only member is the pointer to the window.
 */
#include "windowsettings.h"

#include "colorpanel.h"
#include "mainwindow.h"
#include "settings.h"
#include "tool.h"
#include "toolregistry.h"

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

// A tool's option is kept under the tool's id: "brush/size".
QString option_key(const ToolEntry& entry, const ToolOption& option)
{
    return QString::fromLatin1(entry.id) + QLatin1Char('/') + option.id;
}

QString quality_key(const QString& format)
{
    // Lower case makes "JPEG" and "jpeg" share one entry, "quality/jpeg".
    return QStringLiteral("quality/") + format.toLower();
}

const int defaultQuality = 90;

// The first of `folders` that exists, else the pictures folder while it
// exists, else the home folder. A dialog given a folder that does not exist
// would show another one (the current directory) or type the missing
// folder's name into its name box.
QString start_folder(const QStringList& folders)
{
    // Empty candidates stand for "none known" and are skipped, as are folders deleted since they
    // were stored and paths that name a plain file.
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
    // An empty path stays empty, so that start_folder() passes over it for a picture that has no
    // file yet.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// Keeps `window` inside the available area of the screen its centre is on
// (else the primary screen): a remembered geometry from a larger display, or
// a damaged or hostile one, would otherwise make a window whose backing
// store takes gigabytes.
void fit_on_screen(QWidget* window)
{
    const QRect wanted = window->geometry();
    // No screen holds the centre when, for example, the window was last on a monitor that is now
    // unplugged.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (available.contains(wanted))
        return;
    // The size is cut first, which keeps the upper bounds below from falling under the lower ones.
    // With an available area 1920 wide from 0, an 800 wide window at 1500 moves to 1920 - 800 =
    // 1120, and one 3000 wide becomes 1920 wide at 0. The + 1 is there because QRect::right() is
    // left + width - 1.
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
    // Restored after the size is settled, so that the docks and tool bars are laid out in the
    // final geometry.
    window->restoreState(settings.bytes(stateKey));
    ColorPanel* colors = window->colorPanel();
    QList<QColor> recent;
    for (const QString& name : settings.strings(recentColorsKey)) {
        // Text that does not parse as a colour gives an invalid QColor and is dropped, the rest of
        // the row being kept.
        const QColor color = QColor::fromString(name);
        if (color.isValid())
            recent << color;
    }
    // The two colours first: each would otherwise push itself into the recent row.
    window->setDrawColor(settings.color(colorKey, window->drawColor()));
    window->setSecondColor(settings.color(secondColorKey, window->secondColor()));
    colors->setRecentColors(recent);
    for (const ToolEntry& entry : tool_registry()) {
        // Relies on the window having a tool for every registry entry: the pointer is used
        // unchecked.
        Tool* tool = window->toolNamed(QString::fromLatin1(entry.id));
        for (const ToolOption& option : tool->options()) {
            const QString key = option_key(entry, option);
            const QVariant now = tool->option(option.id);
            // The tool's present value serves as the fallback, and the bounds come from the option
            // itself, so a stored number is read against today's limits. A choice is an index:
            // three choices give the range 0 to 2.
            switch (option.kind) {
            case ToolOption::Kind::Number:
                tool->setOption(option.id, settings.integer(key, now.toInt(), option.minimum, option.maximum));
                break;
            case ToolOption::Kind::Choice:
                tool->setOption(option.id, settings.integer(key, now.toInt(), 0, int(option.choices.size()) - 1));
                break;
            case ToolOption::Kind::Switch:
                tool->setOption(option.id, settings.integer(key, now.toInt(), 0, 1));
                break;
            case ToolOption::Kind::Font:
                tool->setOption(option.id, settings.font(key, now.value<QFont>()));
                break;
            }
        }
    }
}

void WindowSettings::store()
{
    Settings settings;
    settings.setBytes(geometryKey, window->saveGeometry());
    settings.setBytes(stateKey, window->saveState());
    settings.setColor(colorKey, window->drawColor());
    settings.setColor(secondColorKey, window->secondColor());
    QStringList recent;
    // Written as #AARRGGBB, which keeps the alpha; restore() reads the same form back with
    // QColor::fromString().
    for (const QColor& color : window->colorPanel()->recentColors())
        recent << color.name(QColor::HexArgb);
    settings.setStrings(recentColorsKey, recent);
    for (const ToolEntry& entry : tool_registry()) {
        const Tool* tool = window->toolNamed(QString::fromLatin1(entry.id));
        for (const ToolOption& option : tool->options()) {
            const QVariant value = tool->option(option.id);
            // Numbers, choice indexes and switches all fit an integer; a font alone needs its own
            // form. restore() has to read each kind the same way.
            if (option.kind == ToolOption::Kind::Font)
                settings.setFont(option_key(entry, option), value.value<QFont>());
            else
                settings.setInteger(option_key(entry, option), value.toInt());
        }
    }
}

QString WindowSettings::openFolder(const QString& documentPath) const
{
    return start_folder({folder_of(documentPath), Settings().string(lastFolderKey)});
}

QString WindowSettings::saveFolder(const QString& documentPath) const
{
    const Settings settings;
    // The save folder goes before the last folder, so opening a file elsewhere does not move where
    // saves start. After a save in /out and then an open from /in, a picture without a file starts
    // its save dialog in /out and its open dialog in /in.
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
    // A save counts as the latest folder for opening too, whereas setOpenedFile() leaves the save
    // folder alone.
    settings.setString(lastFolderKey, folder_of(path));
}

int WindowSettings::quality(const QString& format) const
{
    return Settings().integer(quality_key(format), defaultQuality, 0, 100);
}

void WindowSettings::setQuality(const QString& format, int quality)
{
    // Stored as given; the range 0 to 100 is applied when quality() reads it.
    Settings().setInteger(quality_key(format), quality);
}
