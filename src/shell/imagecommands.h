#pragma once

#include "reorientimage.h"

#include <functional>

class Document;
class MainWindow;
class QBitmap;
class QImage;
class SizeDialog;

// The Image menu's commands on the window's document. Each changes every
// layer alike as one undo step (Document::replaceLayers()), or shows in the
// status bar that the memory for it could not be had; each does nothing
// without a document. The window builds, enables and wires the menu entries
// and fixes a floating piece before each command. GUI thread.
class ImageCommands
{
public:
    // Not owning: the window holds this by value. Its document is looked up
    // at each command, and it parents the dialogs.
    explicit ImageCommands(MainWindow* window);

    // Does nothing without a selection.
    void cropToSelection();
    // Ask for the new size; the same size again is no step.
    void resizeImage();
    void resizeCanvas();
    // The selection turns with the picture.
    void reorient(Reorientation how);

private:
    // The open document's, or null.
    Document* document() const;
    // Runs `dialog`, which asks for the document's new size, and makes
    // `resized(layer)` every layer's pixels when the answer is another size.
    void resizeTo(SizeDialog* dialog, const std::function<QImage(const QImage& layer)>& resized);
    // Makes `changed(layer)` every layer's pixels; `mask` is the new
    // selection (null: none). A null result means its memory could not be had.
    void changeLayers(const std::function<QImage(const QImage& layer)>& changed, const QBitmap& mask);

    MainWindow* window;
};
