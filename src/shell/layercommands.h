#pragma once

#include <QCoreApplication>
#include <QString>

class Document;
class MainWindow;

// The Layers menu's commands on the window's document: each is one undo step
// of the document (see Document's layer commands), does nothing without a
// document or where it cannot apply (the window greys those entries), and
// shows in the status bar when its memory could not be had. The window fixes
// a floating piece before each command. GUI thread.
class LayerCommands
{
    Q_DECLARE_TR_FUNCTIONS(LayerCommands)

public:
    // Not owning: the window holds this by value, parents the dialogs and
    // shows the messages.
    explicit LayerCommands(MainWindow* window);

    void addLayer();
    void duplicateLayer();
    void deleteLayer();
    void mergeLayerDown();
    void flatten();
    // Asks for a picture file and adds it as a layer on top, placed at the
    // top-left and cropped to the picture; a file that cannot be read is
    // refused with the reason, as Open does.
    void importFromFile();
    void moveLayerUp();
    void moveLayerDown();
    // The Layer Properties dialog for the active layer.
    void layerProperties();

private:
    // The open document's, or null.
    Document* document() const;
    // A name for a new layer: "Layer 2", "Layer 3", ..., the first no layer has.
    QString newLayerName() const;
    // Shows that the memory for a command could not be had unless `done`.
    void report(bool done);

    MainWindow* window;
};
