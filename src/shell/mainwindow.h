#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "imagecommands.h"
#include "layercommands.h"
#include "tool.h"
#include "windowsettings.h"

class AutoSaver;
struct LoadedPicture;
class Canvas;
class ClipboardCommands;
class ClipboardReader;
class ColorPanel;
class FileCommands;
class Filter;
class FilterRunner;
class LayersWidget;
class RecentFilesKeeper;
class StatusFields;
class ToolBox;
class ToolOptionsBar;
class ToolSettingField;
class WindowMenus;

// The one top-level window: at most one Canvas, with its scroll bars, as
// central widget, the tool bar (left), the tool options bar (top), the colour
// dock (right) with the two colours and the palette, and under it the layers
// dock, the status bar and the menus.
class MainWindow : public QMainWindow, public ToolHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Installs `newCanvas` (resized to the central area, init() called, view
    // reset on the next event-loop pass), or closes the document when null.
    void setCanvas(Canvas* newCanvas);
    // Names the document's file (empty: "Untitled"); the title follows.
    void setFilename(const QString& f);
    // File commands for the rest of the program (see FileCommands).
    bool save();
    // Loads `path` and makes it the document, or warns and keeps the current
    // one. Does not ask about unsaved changes: callers do that first.
    bool openFile(const QString& path);
    // The same for a picture already read from `path` (load_picture()).
    bool openLoaded(const QString& path, const LoadedPicture& picture);
    // Before the document is discarded: true when it may go (unchanged,
    // saved, or the user chose Discard), false when the command must stop.
    bool maybeSave();
    // Fixes the document's floating piece, if one floats, into the picture;
    // the status bar says so when that is refused for want of memory.
    void fixFloatingPiece();
    // Runs `filter` on the document (see FilterRunner); nothing without one.
    void runFilter(Filter* filter);
    // Filters, Last: the last filter again with its settings.
    void filterPrevious();

    // Services for tools (ToolHost). A tool's settingText() is shown when it
    // is the checked tool.
    void setStatus(const QString& text) override;
    void showLowMemory() override;
    void toolSettingChanged(const Tool* tool) override;
    QColor drawColor() const override;
    void setDrawColor(const QColor& c) override;
    QColor secondColor() const override;
    void setSecondColor(const QColor& c) override;
    // The colour dock's contents: the two colours and the palette.
    ColorPanel* colorPanel() const { return colors; }

    // Read access for the rest of the program and for tests.
    Canvas* canvas() const { return currentCanvas; }
    // The document's file name; null without a document.
    QString fileName() const;
    // The tool-bar tool of internal name `id` ("move", "brush", "pencil", ...,
    // the ids of tool_registry()); null for any other.
    Tool* toolNamed(const QString& id) const;
    // The filter Filters, Last repeats; null before the first.
    Filter* previousFilter() const;
    // Keeps the recovery copy of the document's unsaved changes.
    AutoSaver* autoSaver() const { return autoSave; }
    QStringList recentFiles() const;

    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // A local file dropped on the window opens like File, Open.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

protected slots:
    void invertFilter();
    void morlelateFilter();
    void morlifyFilter();
    void morlonimateFilter();
    void bumpFilter();
    void editPaste();
    void editPasteAsNewImage();
    void newCanvasDone();

private:
    void initMenus();
    void initColorDock();
    // The layers dock, whose buttons are Layers menu entries.
    void initLayersDock();
    // The tool chosen on the tool bar goes on top of the canvas.
    void useTool(Tool* tool);
    // The title: the document's name and the changed mark; empty without a
    // document or a file name (null, not "Untitled").
    void showTitle();

    Canvas* currentCanvas;
    QString statusHint;
    RecentFilesKeeper* recentFilesKeeper = nullptr;
    ToolBox* toolBox = nullptr;
    ColorPanel* colors;
    ToolSettingField* toolSettingField;
    ToolOptionsBar* toolOptionsBar;
    StatusFields* statusFields;
    FilterRunner* filterRunner;
    WindowMenus* menus = nullptr;
    LayersWidget* layersWidget = nullptr;
    AutoSaver* autoSave;
    ClipboardReader* clipboardReader;
    ClipboardCommands* clipboardCommands;
    FileCommands* fileCommands = nullptr;
    WindowSettings windowSettings;
    ImageCommands imageCommands;
    LayerCommands layerCommands;
};
