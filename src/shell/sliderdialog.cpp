#include "sliderdialog.h"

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
    slider->setRange(min, max);

    QLabel* number = new QLabel(this);
    number->setMinimumWidth(50);
    connect(slider, &QSlider::valueChanged, number, qOverload<int>(&QLabel::setNum));

    QPushButton* ok = new QPushButton(tr("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QPushButton* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    QGridLayout* layout = new QGridLayout(this);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(slider, 0, 1);
    layout->addWidget(number, 0, 2);
    layout->addWidget(ok, 0, 3);
    layout->addWidget(cancel, 1, 3);

    // Clamped into min..max by the slider; shown even when no change is signalled.
    slider->setValue(value);
    number->setNum(slider->value());
}
