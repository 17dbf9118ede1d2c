/*
 * Fills the menu bar with the application's commands and decides which of them can be used at the
 * moment. Entries are made once, in the constructor, mostly through addMenuItem(), which has the
 * window fix a floating piece before the command runs. addDocumentItem() builds on it for commands
 * that need the current canvas. Entries that need an open document are collected in
 * documentActions, which updateDocumentActions() switches as one; the narrower conditions for
 * layers, selection and clipboard have update methods of their own, and these must have the last
 * word.
 */
#include "windowmenus.h"

#include "canvas.h"
#include "clipboardcommands.h"
#include "clipboardreader.h"
#include "filecommands.h"
#include "filter.h"
#include "filterregistry.h"
#include "imagecommands.h"
#include "layercommands.h"
#include "mainwindow.h"
#include "recentfilesmenu.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>

// The init methods copy pointers out of `commands` into the entries' lambdas, so the command
// objects must exist by now and last as long as the entries can be triggered. Entries start out
// enabled, whatever the window holds, until the update methods are called.
WindowMenus::WindowMenus(MainWindow* window, const Commands& commands)
    : QObject(window)
    , window(window)
    , commands(commands)
{
    QMenuBar* bar = new QMenuBar;
    initFileMenu(bar->addMenu(tr("&File")));
    initEditMenu(bar->addMenu(tr("&Edit")));
    initImageMenu(bar->addMenu(tr("&Image")));
    initLayerMenu(bar->addMenu(tr("&Layers")));
    // Added here for its place between Layers and View, but filled later, together with Filters,
    // from one pass over the registry.
    QMenu* adjustments = bar->addMenu(tr("&Adjustments"));
    initViewMenu(bar->addMenu(tr("&View")));
    initFilterMenus(adjustments, bar->addMenu(tr("Filte&rs")));
    QMenu* help = bar->addMenu(tr("&Help"));
    addMenuItem(help, tr("About"), nullptr, [window]() { QMessageBox::about(window, tr("About"), tr("What morl?")); });
    window->setMenuBar(bar);
    connect(commands.clipboard->clipboardReader(), &ClipboardReader::offerChanged, this,
            &WindowMenus::updateClipboardActions);
}

// New, Open, the recent files and Quit stay out of documentActions, because they have to work with
// no document open.
void WindowMenus::initFileMenu(QMenu* file)
{
    FileCommands* files = commands.file;
    addMenuItem(file, tr("New..."), "Ctrl+N", [files]() { files->newFile(); });
    addMenuItem(file, tr("Open..."), "Ctrl+O", [files]() { files->open(); });
    file->addMenu(commands.recentFiles);
    documentActions << addMenuItem(file, tr("Save"), "Ctrl+S", [files]() { files->save(); });
    documentActions << addMenuItem(file, tr("Save As..."), "Ctrl+Shift+S", [files]() { files->saveAs(); });
    documentActions << addMenuItem(file, tr("Close"), "Ctrl+W", [files]() { files->close(); });
    file->addSeparator();
    // The application closes its windows first; the window's closeEvent()
    // asks about unsaved changes and may call the quit off.
    addMenuItem(file, tr("Quit"), "Ctrl+Q", &QApplication::quit);
}

void WindowMenus::initEditMenu(QMenu* edit)
{
    ClipboardCommands* clipboard = commands.clipboard;
    // Undo drops a floating piece instead of fixing it (Document::undo()).
    QAction* undo = edit->addAction(tr("Undo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    // addMenuItem() would fix the floating piece before the command could drop it, so this entry
    // is connected by hand and looks up the canvas itself.
    connect(undo, &QAction::triggered, this, [this]() {
        if (Canvas* canvas = window->canvas())
            canvas->document()->undo();
    });
    documentActions << undo;
    QAction* redo = addDocumentItem(edit, tr("Redo"), "Ctrl+R", [](Canvas& canvas) { canvas.document()->redo(); });
    // setShortcuts() replaces the whole list, so Ctrl+R is repeated; as the first of the three it
    // is the one the menu shows.
    redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                        QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addSeparator();
    // No shortcut is passed for Cut, Copy and Paste: the platform's standard keys are set on the
    // action afterwards. The canvas argument goes unused, but addDocumentItem() still keeps the
    // command from running without a document.
    QAction* cut = addDocumentItem(edit, tr("Cut"), nullptr, [clipboard](Canvas&) { clipboard->cut(); });
    cut->setShortcuts(QKeySequence::Cut);
    cut->setStatusTip(tr("Copy the selection to the clipboard, then make it transparent"));
    QAction* copy = addDocumentItem(edit, tr("Copy"), nullptr, [clipboard](Canvas&) { clipboard->copy(); });
    copy->setShortcuts(QKeySequence::Copy);
    copy->setStatusTip(tr("Copy the selection of the active layer, or the whole layer, to the clipboard"));
    QAction* copyMerged = addDocumentItem(edit, tr("Copy Merged"), "Ctrl+Shift+C",
                                          [clipboard](Canvas&) { clipboard->copyMerged(); });
    copyMerged->setStatusTip(tr("Copy the selection of the picture as it shows, all layers merged"));
    pasteAction = addMenuItem(edit, tr("Paste"), nullptr, [clipboard]() { clipboard->paste(); });
    pasteAction->setShortcuts(QKeySequence::Paste);
    pasteAction->setStatusTip(
        tr("Lay the clipboard's image over the picture; drag it with the Move tool, Enter fixes it, Escape drops it"));
    // The lambda reads pasteIntoNewLayerAction through `this` when it runs, since the member is
    // assigned only after the lambda has been made.
    pasteIntoNewLayerAction = addMenuItem(edit, tr("Paste into New Layer"), "Ctrl+Alt+V", [this, clipboard]() {
        if (!window->canvas() || !pasteIntoNewLayerAction->isEnabled())
            return;
        // addLayer() is handed over as a callback, which leaves it to paste() whether and when the
        // layer is added.
        clipboard->paste([this]() { commands.layers->addLayer(); });
    });
    pasteIntoNewLayerAction->setStatusTip(tr("Lay the clipboard's image over a new layer"));
    documentActions << pasteIntoNewLayerAction;
    // Kept out of documentActions: it opens a picture of its own and depends on the clipboard
    // alone.
    pasteAsNewImageAction =
        addMenuItem(edit, tr("Paste as New Image"), "Ctrl+Shift+V", [clipboard]() { clipboard->pasteAsNewImage(); });
    pasteAsNewImageAction->setStatusTip(tr("Open the clipboard's image as a new picture"));
    documentActions << pasteAction;
    edit->addSeparator();
    addDocumentItem(edit, tr("Select All"), "Ctrl+A", [](Canvas& canvas) { canvas.document()->selectAll(); });
    addDocumentItem(edit, tr("Clear Selection"), "Ctrl+D",
                    [](Canvas& canvas) { canvas.document()->clearSelection(); });
    addDocumentItem(edit, tr("Invert Selection"), "Ctrl+Shift+I",
                    [](Canvas& canvas) { canvas.document()->invertSelection(); });
}

void WindowMenus::initImageMenu(QMenu* image)
{
    ImageCommands* images = commands.image;
    // These helper lambdas exist only while the menu is built. The commands given to the actions
    // therefore hold their own copies of `images` and `how`, not references to locals.
    const auto addImageItem = [this, image](const QString& text, const char* shortcut,
                                            const std::function<void()>& command, const QString& tip) {
        QAction* action = addMenuItem(image, text, shortcut, command);
        action->setStatusTip(tip);
        documentActions << action;
        return action;
    };
    const auto addReorientItem = [images, addImageItem](const QString& text, Reorientation how, const QString& tip) {
        addImageItem(text, nullptr, [images, how]() { images->reorient(how); }, tip);
    };
    // Kept in a member because an open document is not enough for it: updateSelectionActions()
    // also asks for a selection.
    cropAction = addImageItem(tr("Crop to Selection"), "Ctrl+Shift+X", [images]() { images->cropToSelection(); },
                              tr("Cut the picture down to the selection's bounding rectangle"));
    addImageItem(tr("Resize Image..."), nullptr, [images]() { images->resizeImage(); },
                 tr("Scale the picture to a new size"));
    addImageItem(tr("Canvas Size..."), nullptr, [images]() { images->resizeCanvas(); },
                 tr("Add or cut away room around the picture"));
    image->addSeparator();
    addReorientItem(tr("Rotate 90\u00b0 Clockwise"), Reorientation::RotateClockwise,
                    tr("Turn the picture a quarter to the right"));
    addReorientItem(tr("Rotate 90\u00b0 Counter-clockwise"), Reorientation::RotateCounterClockwise,
                    tr("Turn the picture a quarter to the left"));
    addReorientItem(tr("Rotate 180\u00b0"), Reorientation::Rotate180, tr("Turn the picture upside down"));
    image->addSeparator();
    addReorientItem(tr("Flip Horizontal"), Reorientation::FlipHorizontal, tr("Mirror the picture left to right"));
    addReorientItem(tr("Flip Vertical"), Reorientation::FlipVertical, tr("Mirror the picture top to bottom"));
}

void WindowMenus::initLayerMenu(QMenu* layers)
{
    LayerCommands* layerCommands = commands.layers;
    // Takes a pointer to a LayerCommands method without parameters, so that each entry below names
    // just the method it runs.
    const auto addLayerItem = [this, layers, layerCommands](const QString& text, const char* shortcut,
                                                            void (LayerCommands::*command)(), const QString& tip) {
        QAction* action =
            addMenuItem(layers, text, shortcut, [layerCommands, command]() { (layerCommands->*command)(); });
        action->setStatusTip(tip);
        documentActions << action;
        return action;
    };
    addLayer = addLayerItem(tr("Add New Layer"), "Ctrl+Shift+N", &LayerCommands::addLayer,
                            tr("Add a transparent layer above the active one"));
    addLayerItem(tr("Duplicate Layer"), "Ctrl+Shift+D", &LayerCommands::duplicateLayer,
                 tr("Add a copy of the active layer above it"));
    deleteLayer = addLayerItem(tr("Delete Layer"), "Ctrl+Shift+Del", &LayerCommands::deleteLayer,
                               tr("Remove the active layer"));
    mergeLayerDown = addLayerItem(tr("Merge Layer Down"), "Ctrl+M", &LayerCommands::mergeLayerDown,
                                  tr("Merge the active layer into the one below it"));
    flatten = addLayerItem(tr("Flatten"), "Ctrl+Shift+F", &LayerCommands::flatten,
                           tr("Merge every layer into one, as the picture shows"));
    layers->addSeparator();
    addLayerItem(tr("Import from File..."), nullptr, &LayerCommands::importFromFile,
                 tr("Add a picture file as a new layer on top"));
    layers->addSeparator();
    moveLayerUp = addLayerItem(tr("Move Layer Up"), nullptr, &LayerCommands::moveLayerUp,
                               tr("Move the active layer one place up the stack"));
    moveLayerDown = addLayerItem(tr("Move Layer Down"), nullptr, &LayerCommands::moveLayerDown,
                                 tr("Move the active layer one place down the stack"));
    layers->addSeparator();
    addLayerItem(tr("Layer Properties..."), "F4", &LayerCommands::layerProperties,
                 tr("Name, visibility, opacity and blend mode of the active layer"));
    // The dock's buttons show the short forms.
    addLayer->setIconText(tr("Add"));
    // The icon text is separate from the action's text, so the menu keeps the long names.
    deleteLayer->setIconText(tr("Delete"));
    moveLayerUp->setIconText(tr("Up"));
    moveLayerDown->setIconText(tr("Down"));
}

void WindowMenus::initViewMenu(QMenu* view)
{
    // The canvas answers the same keys itself (with any further modifiers);
    // these entries make them visible and reachable from the menu.
    QAction* zoomIn = addDocumentItem(view, tr("Zoom In"), "Ctrl+=", &Canvas::zoomIn);
    // On many keyboards plus is Shift and the equals key, so both spellings zoom in.
    zoomIn->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    // A pointer to a Canvas method fits the expected function type: called with a canvas, it runs
    // the method on that canvas.
    addDocumentItem(view, tr("Zoom Out"), "Ctrl+-", &Canvas::zoomOut);
    addDocumentItem(view, tr("Actual Size"), "Ctrl+0", &Canvas::resetView);
    addDocumentItem(view, tr("Fit in Window"), "Ctrl+9", &Canvas::fitToWindow);
}

void WindowMenus::initFilterMenus(QMenu* adjustments, QMenu* filters)
{
    documentActions << addMenuItem(filters, tr("Last"), "Ctrl+F", [this]() { window->filterPrevious(); });
    filters->addSeparator();
    // Each entry shows its filter's own name, in the menu its description
    // names; the effects follow the other filters under a separator.
    bool effectsBegun = false;
    for (const FilterRegistry::Entry& entry : FilterRegistry::entries()) {
        Filter* filter = entry.create(window);
        // Remembered so that filterNamed() can find the filter later.
        menuFilters << filter;
        const Filter::Menu place = filter->description().menu;
        // The separator is added once, before the first effect. This counts on the registry
        // listing the effects after the other entries of the Filters menu: a plain filter that
        // followed an effect would land below the line. Adjustments can stand anywhere, as they go
        // to another menu.
        if (place == Filter::Menu::Effects && !effectsBegun) {
            filters->addSeparator();
            effectsBegun = true;
        }
        // Any place other than Adjustments ends up in the Filters menu.
        documentActions << addMenuItem(place == Filter::Menu::Adjustments ? adjustments : filters, filter->name(),
                                       entry.shortcut, [this, filter]() { window->runFilter(filter); });
    }
}

// Call this when the window gains or loses its canvas. It enables the whole list alike, including
// Crop and the two Paste entries in it, so updateSelectionActions() and updateClipboardActions()
// have to run after it to narrow those down again. The layer entries are narrowed right here.
void WindowMenus::updateDocumentActions()
{
    for (QAction* action : std::as_const(documentActions))
        action->setEnabled(window->canvas() != nullptr);
    updateLayerActions();
}

// Layer 0 is the bottom of the stack. With three layers and layer 0 active, Delete, Flatten and
// Move Up are enabled, while Merge Down and Move Down are not; with layer 2 active, Move Up is off
// and the other four are on. Without a document both numbers are 0 and all five are disabled.
void WindowMenus::updateLayerActions()
{
    const Canvas* canvas = window->canvas();
    const Document* document = canvas ? canvas->document() : nullptr;
    const int count = document ? document->layerCount() : 0;
    const int active = document ? document->activeLayer() : 0;
    deleteLayer->setEnabled(count > 1);
    mergeLayerDown->setEnabled(document && active > 0);
    flatten->setEnabled(count > 1);
    // The top layer has index count - 1 and cannot go higher; a single layer gives 0 < 0 and stays
    // put.
    moveLayerUp->setEnabled(document && active < count - 1);
    moveLayerDown->setEnabled(document && active > 0);
}

void WindowMenus::updateSelectionActions()
{
    const Canvas* canvas = window->canvas();
    cropAction->setEnabled(canvas && !canvas->document()->isMaskEmpty());
}

// Runs by itself when the clipboard's offer changes. It also depends on the canvas, and that
// change has to be reported by a call from outside.
void WindowMenus::updateClipboardActions()
{
    const bool available = commands.clipboard->clipboardReader()->offersImage();
    const bool open = window->canvas() != nullptr;
    pasteAction->setEnabled(open && available);
    pasteIntoNewLayerAction->setEnabled(open && available);
    pasteAsNewImageAction->setEnabled(available);
}

Filter* WindowMenus::filterNamed(const char* name) const
{
    // Compares the name in the filter's description, not the name() that the menu shows. The first
    // match wins.
    for (Filter* filter : menuFilters)
        if (qstrcmp(filter->description().name, name) == 0)
            return filter;
    return nullptr;
}

QAction* WindowMenus::addDocumentItem(QMenu* menu, const QString& text, const char* shortcut,
                                      const std::function<void(Canvas&)>& command)
{
    // The canvas is looked up at each trigger, not when the entry is made, so the command reaches
    // the one that is current then. Without a canvas nothing runs.
    QAction* action = addMenuItem(menu, text, shortcut, [this, command]() {
        if (Canvas* canvas = window->canvas())
            command(*canvas);
    });
    documentActions << action;
    return action;
}

QAction* WindowMenus::addMenuItem(QMenu* menu, const QString& text, const char* shortcut,
                                  const std::function<void()>& command)
{
    QAction* action = menu->addAction(text);
    // A null shortcut leaves the action without a key.
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // The piece is fixed first, so that the command finds it already part of the picture. This
    // happens for entries such as New and Open too, so fixFloatingPiece() gets called with no
    // document open as well.
    connect(action, &QAction::triggered, this, [this, command]() {
        window->fixFloatingPiece();
        command();
    });
    return action;
}
