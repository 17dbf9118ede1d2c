#pragma once

#include <QObject>

class MainWindow;
class QImage;

// Edit, Cut, Copy, Copy Merged, Paste and Paste as New Image: the window's
// document to and from the system clipboard (see ClipboardImage). Cut, Copy
// and Paste work on the active layer. Each does nothing without
// what it needs: a document (but for Paste as New Image) and, to paste, an
// image on the clipboard, else the status bar says why. The window builds,
// enables and wires the menu entries and fixes a floating piece before each
// command. A child of the window, on the GUI thread.
class ClipboardCommands : public QObject
{
    Q_OBJECT

public:
    // `window` is the parent. Its document is looked up at each command; its
    // status bar and document commands (maybeSave(), setCanvas()) are used.
    explicit ClipboardCommands(MainWindow* window);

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
    // Cancel pastes nothing.
    void paste();
    // Makes the clipboard's image the document, unsaved, once maybeSave()
    // lets the old one go.
    void pasteAsNewImage();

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
    // The clipboard's image; false, with the reason in the status bar, when
    // there is none or its owner did not answer.
    bool clipboardImage(QImage* image);

    MainWindow* window;
    // The clipboard's owner kept a paste waiting and gave no data: until
    // the clipboard changes, pastes say so at once.
    bool unanswering = false;
};
