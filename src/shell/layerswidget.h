#pragma once

#include <QPointer>
#include <QWidget>

class Document;
class QAction;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QSpinBox;
class QTimer;

// The content of the Layers dock: the opacity and blend mode of the active
// layer, the stack top first (each row a thumbnail, the name, which a
// double-click or F2 edits, and a box for the visibility; the current row is
// the active layer), and buttons for the window's add, delete, move up and
// move down actions. Every change is made through the document, a property
// change as one undo step; the widget follows the document's signals. Without
// a document it is empty, with no opacity or mode shown, and disabled. GUI
// thread.
class LayersWidget : public QWidget
{
    Q_OBJECT

public:
    // The buttons show and trigger `add`, `remove`, `up` and `down`, owned by
    // the caller.
    LayersWidget(QAction* add, QAction* remove, QAction* up, QAction* down, QWidget* parent = nullptr);

    // The document to show, or null; not owned.
    void setDocument(Document* document);

    // The edge of a row's thumbnail, in pixels.
    static constexpr int thumbnailEdge = 40;

private:
    // The stack's rows, names, boxes, thumbnails and the active layer's
    // properties as the document has them.
    void showLayers();
    // The active layer's thumbnail, after its pixels changed.
    void showActiveThumbnail();
    QIcon thumbnail(int index) const;
    int layerOfRow(int row) const;
    void rowEdited(QListWidgetItem* item);
    void opacityChosen(int percent);
    void modeChosen(int mode);

    QPointer<Document> document;
    QSpinBox* opacityBox;
    QComboBox* modeBox;
    QListWidget* list;
    // Gathers pixel changes into one thumbnail update.
    QTimer* thumbnailTimer;
    // Set while the widgets are being filled from the document, whose own
    // change signals are then not changes by the user.
    bool filling = false;
};
