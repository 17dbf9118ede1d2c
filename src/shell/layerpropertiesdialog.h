#pragma once

#include "layer.h"

#include <QDialog>

class Document;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

// Layer, Layer Properties: the name, visibility, opacity (0 to 100 %) and
// blend mode of one layer of a document. The picture shows every change at
// once (Document::showLayerProperties()); OK makes the new properties one
// undo step, Cancel puts the old ones back. GUI thread.
class LayerPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    // The properties of layer `index` of `document`, which must outlive the dialog.
    LayerPropertiesDialog(Document* document, int index, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

private:
    // The properties as the fields show them.
    Layer shown() const;
    void showInPicture();

    Document* document;
    int index;
    // The layer's properties when the dialog opened.
    Layer original;
    QLineEdit* nameEdit;
    QCheckBox* visibleBox;
    QSlider* opacitySlider;
    QSpinBox* opacityBox;
    QComboBox* modeBox;
    int originalPercent;
};
