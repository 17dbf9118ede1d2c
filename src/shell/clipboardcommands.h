#pragma once

#include <QObject>

#include <functional>

class ClipboardReader;
class MainWindow;
class QImage;

// Edit, Cut, Copy, Copy Merged, Paste and Paste as New Image: the window's
// document to and from the system clipboard (see ClipboardImage). Cut, Copy
// and Paste work on the active layer. Each does nothing without
// what it needs: a document (but for Paste as New Image) and, to paste, an
// image on the clipboard, else the status bar says why. The pastes take
// the clipboard's image from a ClipboardReader: when it comes later, the
// status bar says that it is being read, the pointer shows the program busy,
// and another paste meanwhile is refused. The window builds, enables and
// wires the menu entries and fixes a floating piece before each command. A
// child of the window, on the GUI thread.
class ClipboardCommands : public QObject
{
    Q_OBJECT

public:
    // `window` is the parent. Its document is looked up at each command (a
    // paste: once the image is at hand); its status bar and document commands
    // (maybeSave(), setCanvas()) are used. `reader` outlives this object.
    ClipboardCommands(MainWindow* window, ClipboardReader* reader);

    // Copies the selected part of the active layer (all of it with no selection).
    void copy();
    // The same of the picture as it shows, every layer merged.
    void copyMerged();
    // Copies, then makes the selected part transparent as one undo step.
    void cut();
    // Floats the clipboard's image over the active layer. An image wider or
    // taller than the picture asks first: Expand Canvas grows the picture at
    // the right and bottom (transparent) to hold it and paints it at the
    // top-left corner, fixed and selected, as one undo step; Keep Canvas Size
    // floats it as any other (what lies outside is cut off when it is fixed);
    // Cancel pastes nothing. `beforePasting`, when given, runs once the
    // image is at hand and is to be pasted (Paste into New Layer adds its
    // layer there).
    void paste(const std::function<void()>& beforePasting = {});
    // Makes the clipboard's image the document, unsaved, once maybeSave()
    // lets the old one go.
    void pasteAsNewImage();

    // Where the paste commands take the clipboard's image from.
    ClipboardReader* clipboardReader() const { return reader; }

signals:
    // paste() has left a piece floating over the picture, for the Move tool
    // to drag.
    void pieceFloated();

private:
    enum class LargePaste { ExpandCanvas, KeepCanvasSize, Cancel };

    // Copies the selected part of `image`, of the picture's size.
    bool copySelection(const QImage& image);
    LargePaste askAboutLargePaste();
    void pasteExpandingCanvas(const QImage& piece);
    // Calls `use` with the clipboard's image, at once or later; not at all,
    // with the reason in the status bar, when there is none, its owner did
    // not answer or another read is under way.
    void withClipboardImage(const std::function<void(const QImage&)>& use);
    void pasteImage(const QImage& piece, const std::function<void()>& beforePasting);

    MainWindow* window;
    ClipboardReader* reader;
};
