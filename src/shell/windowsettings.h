#pragma once

#include <QString>

class MainWindow;

// What the main window remembers between runs, but for the recent files
// (RecentFilesKeeper): its geometry and layout, the drawing and second
// colours and the palette's recent colours, every tool's options (under
// "<tool id>/<option id>"), the folders the file dialogs start in and the quality each format that asks for one was last saved with. Every
// call reads or writes the settings at once (see Settings); GUI thread.
class WindowSettings
{
public:
    // Not owning: the window holds this by value.
    explicit WindowSettings(MainWindow* window);

    // Once, when the window's tool bar and colour dock are built. A geometry
    // that does not fit the screen the window is on is cut to its available
    // area.
    void restore() const;
    // When the window closes.
    void store();

    // Where the open dialog starts: the folder of `documentPath` (the open
    // picture's file; empty for none), else the folder last opened from or
    // saved to, else the pictures folder, else the home folder; each only
    // while it exists.
    QString openFolder(const QString& documentPath) const;
    // Where the save dialog starts: the folder of `documentPath`, else the
    // folder last saved to, else as openFolder().
    QString saveFolder(const QString& documentPath) const;
    // `path` has just been opened (saved): the next dialogs start in its folder.
    void setOpenedFile(const QString& path);
    void setSavedFile(const QString& path);

    // The quality last chosen for `format` ("JPEG"), 90 before the first.
    int quality(const QString& format) const;
    void setQuality(const QString& format, int quality);

private:
    MainWindow* window;
};
