/*
 * Builds a dialog around one slider, which holds the only copy of the number: value() reads it and
 * valueChanged() passes its changes on. OK and Cancel only close the dialog with a different
 * result; Cancel does not put the old value back, so the caller has to look at the result.
 */
#include "sliderdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

SliderDialog::SliderDialog(const QString& title, const QString& label, int value, int min, int max,
                           QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , slider(nullptr)
{
    build(title, label, value, min, max);
}

SliderDialog::~SliderDialog() = default;

int SliderDialog::value() const
{
    return slider->value();
}

// Row 0: caption, slider, live number, OK; row 1: Cancel under OK.
void SliderDialog::build(const QString& title, const QString& label, int value, int min, int max)
{
    setWindowTitle(title);
    QLabel* caption = new QLabel(label, this);

    slider = new QSlider(Qt::Horizontal, this);
    // Set before the value: a new slider ends at 99, so a starting value of 150 would be cut to
    // that.
    slider->setRange(min, max);

    QLabel* number = new QLabel(this);
    number->setMinimumWidth(50);
    // QLabel::setNum() also takes a double, so the overload has to be named.
    connect(slider, &QSlider::valueChanged, number, qOverload<int>(&QLabel::setNum));
    connect(slider, &QSlider::valueChanged, this, &SliderDialog::valueChanged);

    QPushButton* ok = new QPushButton(tr("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    grid = new QGridLayout(this);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(slider, 0, 1);
    grid->addWidget(number, 0, 2);
    grid->addWidget(ok, 0, 3);
    grid->addWidget(cancel, 1, 3);

    // Clamped into min..max by the slider; shown even when no change is signalled.
    slider->setValue(value);
    number->setNum(slider->value());
}

// In row 1, under the caption, slider and number.
void SliderDialog::addPreviewBox(bool on)
{
    if (previewBox)
        return;
    previewBox = new QCheckBox(tr("Preview"), this);
    // Checked before the connection is made, so the starting state does not emit previewToggled().
    previewBox->setChecked(on);
    connect(previewBox, &QCheckBox::toggled, this, &SliderDialog::previewToggled);
    grid->addWidget(previewBox, 1, 0, 1, 3);
}

bool SliderDialog::isPreviewOn() const
{
    // Without a box this is false, not a null access.
    return previewBox && previewBox->isChecked();
}
