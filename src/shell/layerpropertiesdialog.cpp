/*
 * Edits one layer's properties with a live preview in the document. Each change to a field sends
 * all the fields through shown() to the document as a preview. Closing the dialog first puts the
 * opening properties back, and accepting then sets the chosen ones as the lasting change. The
 * slider and the spin box hold the same percentage.
 */
#include "layerpropertiesdialog.h"

#include "createblendmodebox.h"
#include "document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

LayerPropertiesDialog::LayerPropertiesDialog(Document* document, int index, QWidget* parent)
    : QDialog(parent)
    , document(document)
    , index(index)
    , original(document->layers()[index])
    , nameEdit(new QLineEdit(original.name))
    , visibleBox(new QCheckBox(tr("&Visible")))
    , opacitySlider(new QSlider(Qt::Horizontal))
    , opacityBox(new QSpinBox)
    , modeBox(create_blend_mode_box())
    , originalPercent(int(std::lround(original.opacity * 100)))
{
    // Only the properties are needed later; letting go of the image keeps the dialog from holding
    // on to the layer's pixels.
    original.image = QImage();
    setWindowTitle(tr("Layer Properties"));
    visibleBox->setChecked(original.visible);
    opacitySlider->setRange(0, 100);
    opacitySlider->setValue(originalPercent);
    opacityBox->setRange(0, 100);
    opacityBox->setSuffix(QStringLiteral(" %"));
    opacityBox->setValue(originalPercent);
    // The box's index is used as the BlendMode value here and in shown(), so its entries must stay
    // in the order of the enum.
    modeBox->setCurrentIndex(int(original.blendMode));

    auto* opacityRow = new QHBoxLayout;
    opacityRow->addWidget(opacitySlider);
    opacityRow->addWidget(opacityBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), nameEdit);
    form->addRow(QString(), visibleBox);
    // A row of two widgets takes no buddy of its own: the label names the box.
    auto* opacityLabel = new QLabel(tr("&Opacity:"));
    opacityLabel->setBuddy(opacityBox);
    form->addRow(opacityLabel, opacityRow);
    form->addRow(tr("&Blend mode:"), modeBox);
    form->addRow(buttons);

    // The two controls set each other without looping, since setting an equal value emits no
    // signal. Only the box triggers the preview, so dragging the slider updates the picture once
    // per value. All connections follow the initial filling, which therefore previews nothing.
    connect(opacitySlider, &QSlider::valueChanged, opacityBox, &QSpinBox::setValue);
    connect(opacityBox, &QSpinBox::valueChanged, opacitySlider, &QSlider::setValue);
    connect(opacityBox, &QSpinBox::valueChanged, this, &LayerPropertiesDialog::showInPicture);
    connect(nameEdit, &QLineEdit::textChanged, this, &LayerPropertiesDialog::showInPicture);
    connect(visibleBox, &QCheckBox::toggled, this, &LayerPropertiesDialog::showInPicture);
    connect(modeBox, &QComboBox::currentIndexChanged, this, &LayerPropertiesDialog::showInPicture);
    connect(buttons, &QDialogButtonBox::accepted, this, &LayerPropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LayerPropertiesDialog::reject);
}

// An opacity of 0.333 shows as 33 and is returned as 0.333 while the box reads 33, even after a
// detour; 40 gives 0.4. The returned layer carries no pixels.
Layer LayerPropertiesDialog::shown() const
{
    Layer properties;
    properties.name = nameEdit->text();
    properties.visible = visibleBox->isChecked();
    // An opacity between whole percents stays as it is until it is changed.
    properties.opacity = opacityBox->value() == originalPercent ? original.opacity : opacityBox->value() / 100.0;
    properties.blendMode = BlendMode(modeBox->currentIndex());
    return properties;
}

void LayerPropertiesDialog::showInPicture()
{
    document->showLayerProperties(index, shown());
}

void LayerPropertiesDialog::accept()
{
    // The order matters: the old properties go back first so that setLayerProperties() starts from
    // them and not from the previewed state, which already equals the choice.
    const Layer chosen = shown();
    document->showLayerProperties(index, original);
    document->setLayerProperties(index, chosen);
    QDialog::accept();
}

void LayerPropertiesDialog::reject()
{
    // Escape and the window's close button also end here, so they undo the preview just as Cancel
    // does.
    document->showLayerProperties(index, original);
    QDialog::reject();
}
