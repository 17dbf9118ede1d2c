#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>

struct LoadedPicture;
class ClipboardReader;
class MainWindow;
class RecentFilesKeeper;
class WindowSettings;

// The File menu's commands on the window's document: New, Open, Open Recent,
// Save, Close, and the question about unsaved changes that every command
// which discards the document asks first. Files are read with load_image()
// and written with save_image(), OpenRaster files (chosen by the suffix) with
// load_open_raster() and save_open_raster(), which keep the layers; a failure
// is shown in a message box and leaves the document as it was; what an
// OpenRaster file's reading warns of is shown in the status bar. A child of the window, on the GUI thread.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    // `window` is the parent; `settings` gives the dialogs' folders and the
    // save quality, `recentFiles` takes every file opened or saved, `clipboard`
    // gives New Image the clipboard's picture size. They belong to the window
    // and outlive this object.
    FileCommands(MainWindow* window, WindowSettings& settings, RecentFilesKeeper* recentFiles,
                 ClipboardReader* clipboard);

    // Asks the size and background (New Image), then makes the new picture.
    // The dialog opens once the clipboard's picture has been read.
    void newFile();
    // Asks for a file, then opens it.
    void open();
    void openRecent(const QString& path);
    // Writes a picture that has a file name back to it, in the format of its
    // suffix and at its quality (see saveAs()), without a question; a picture
    // without one, or with one of a format this system cannot write, is
    // asked for as by saveAs(). The progress shows with Cancel when writing
    // takes a while. False when cancelled or failed.
    bool save();
    // Asks for the name (starting with the document's own, in its folder;
    // see WindowSettings::saveFolder()) and, for JPEG and WebP, the quality:
    // the file's own when it was opened from or saved to a JPEG or WebP file
    // (a JPEG's read off its tables), else the last one chosen for the
    // format. Then saves; false when cancelled or failed.
    bool saveAs();
    void close();
    // Loads `path` and makes it the document, or warns and keeps the current
    // one. Does not ask about unsaved changes: callers do that first.
    bool openFile(const QString& path);
    // The same for a picture already read from `path` (load_picture()).
    bool openLoaded(const QString& path, const LoadedPicture& picture);
    // Before the document is discarded: true when it may go (unchanged,
    // saved, or the user chose Discard), false when the command must stop.
    bool maybeSave();

    // The document as the user knows it: "Untitled" or the file-name part.
    QString documentName() const;

    // The options of the open and save dialogs, and of every other file dialog.
    static QFileDialog::Options fileDialogOptions();

private:
    // New Image's dialog, offering `clipboardSize` when it is valid.
    void newFileOfClipboardSize(const QSize& clipboardSize);
    // Asks the quality for `format` ("JPEG") starting from `start`, and
    // remembers it for the format; false when the user cancels.
    bool askQuality(const QString& format, int start, int* quality);
    // Writes the document to `path` at `quality` (-1 for the format's
    // default) and makes `path` its file; a failure is shown.
    bool write(const QString& path, int quality);
    // The quality the document's file has (see saveAs()), -1 when unknown.
    int fileQuality() const;
    // Before a picture of several layers is saved to `path` in a format of
    // one layer: asks whether to flatten it, and does (one undo step). False
    // when the user cancels or the memory cannot be had.
    bool flattenForFormat(const QString& path);

    MainWindow* window;
    WindowSettings& settings;
    RecentFilesKeeper* recentFiles;
    ClipboardReader* clipboard;
    // The file last opened or saved and the quality it was written with; -1
    // when that is unknown (not a JPEG, or not written here).
    QString qualityPath;
    int qualityOfPath = -1;
};
