/*
 * Wraps one horizontal slider in a dialog; the constructor creates it through build(), before
 * value() can read it.
 */
#include "sliderdialog.h"

#include <QSlider>

// Placeholder implementation: being replaced by the real dialog.
SliderDialog::SliderDialog(const QString& title, const QString& label, int value, int min, int max, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), slider(nullptr) { build(title, label, value, min, max); }
SliderDialog::~SliderDialog() = default;
int SliderDialog::value() const { return slider->value(); }
// The range is set first because setValue() clamps to the range in force.
void SliderDialog::build(const QString&, const QString&, int value, int min, int max) { slider = new QSlider(Qt::Horizontal, this); slider->setRange(min, max); slider->setValue(value); }
