#pragma once

#include <QList>
#include <QObject>

#include <functional>

class Canvas;
class ClipboardCommands;
class FileCommands;
class Filter;
class ImageCommands;
class LayerCommands;
class MainWindow;
class QAction;
class QMenu;
class RecentFilesMenu;

// The window's menu bar, File, Edit, Image, Layers, Adjustments, View,
// Filters and Help, and the enabled state of its entries, which follows the
// document, its selection and layers and the clipboard. Every entry first
// fixes a floating piece into the picture, then runs its command. A child of
// the window; GUI thread only.
class WindowMenus : public QObject
{
    Q_OBJECT

public:
    // The commands the entries run; owned by the window, which outlives them.
    struct Commands
    {
        FileCommands* file;
        ClipboardCommands* clipboard;
        ImageCommands* image;
        LayerCommands* layers;
        // Shown as File, Open Recent; kept by the window's recent-files keeper.
        RecentFilesMenu* recentFiles;
    };

    // Builds the menus and makes them `window`'s menu bar. The filters of the
    // Adjustments and Filters menus are made as children of `window`.
    WindowMenus(MainWindow* window, const Commands& commands);

    // The Layers entries the layers dock shows as buttons, with short texts.
    QAction* addLayerAction() const { return addLayer; }
    QAction* deleteLayerAction() const { return deleteLayer; }
    QAction* moveLayerUpAction() const { return moveLayerUp; }
    QAction* moveLayerDownAction() const { return moveLayerDown; }
    // The menus' filter of untranslated name `name`, or null.
    Filter* filterNamed(const char* name) const;

public slots:
    // Enables each command that needs a document exactly while one is open.
    void updateDocumentActions();
    // Crop needs a selection.
    void updateSelectionActions();
    // Each Layers command is enabled where it can apply to the stack.
    void updateLayerActions();
    // The paste commands need an image on the clipboard.
    void updateClipboardActions();

private:
    void initFileMenu(QMenu* file);
    void initEditMenu(QMenu* edit);
    void initImageMenu(QMenu* image);
    void initLayerMenu(QMenu* layers);
    void initViewMenu(QMenu* view);
    void initFilterMenus(QMenu* adjustments, QMenu* filters);
    // An entry of `menu` that runs `command`; `shortcut` in the portable text
    // form ("Ctrl+N"), or null for none.
    QAction* addMenuItem(QMenu* menu, const QString& text, const char* shortcut,
                         const std::function<void()>& command);
    // The same for a command on the open document, one of documentActions.
    QAction* addDocumentItem(QMenu* menu, const QString& text, const char* shortcut,
                             const std::function<void(Canvas&)>& command);

    MainWindow* window;
    Commands commands;
    // The commands that need a document.
    QList<QAction*> documentActions;
    // The Adjustments and Filters menus' filters, in their order.
    QList<Filter*> menuFilters;
    QAction* cropAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* pasteAsNewImageAction = nullptr;
    QAction* pasteIntoNewLayerAction = nullptr;
    // The Layers commands greyed by the stack: delete, merge down, flatten,
    // move up and move down; add is the dock's too.
    QAction* addLayer = nullptr;
    QAction* deleteLayer = nullptr;
    QAction* mergeLayerDown = nullptr;
    QAction* flatten = nullptr;
    QAction* moveLayerUp = nullptr;
    QAction* moveLayerDown = nullptr;
};
